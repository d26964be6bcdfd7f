// mkinstallini: writes install.ini, the installer's description file, from
// five plain UTF-8 text files (French text, English text, files to install,
// Start-menu shortcuts, Startup shortcuts). Each becomes one section: a
// 4-byte little-endian line count, then the lines in Windows-1252, each ended
// by a bare line feed. A line that the installer would read in more than one
// turn, or would refuse, stops the tool with a message and no output.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/mkinstallini/sections.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fputs(texts::kMkinstalliniUsage, stderr);
    return 2;
  }
  std::string bytes;
  for (int s = 1; s <= 5; ++s) {
    const char* path = argv[s + 1];
    std::ifstream f(path, std::ios::binary);
    if (!f) {
      std::fprintf(stderr, texts::kMkinstalliniCannotRead, path);
      return 1;
    }
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    size_t bad = 0;
    std::string why;
    if (!mkinstallini::ConvertSection(text, s, lines, bad, why)) {
      std::fprintf(stderr, texts::kMkinstalliniBadLine, path, bad, why.c_str());
      return 1;
    }
    bytes += mkinstallini::EncodeSection(lines);
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::fprintf(stderr, texts::kMkinstalliniCannotWrite, argv[1]);
    return 1;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  ok = (std::fclose(out) == 0) && ok;
  if (!ok) {
    std::fprintf(stderr, texts::kMkinstalliniWriteError, argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
