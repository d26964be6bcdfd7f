// kvtool compress / expand: one whole file through the compression front-end.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "compress/compress.h"
#include "texts/kvtool.h"
#include "tools/kvtool/kvtool.h"

using namespace codec;

namespace {

namespace fs = std::filesystem;

// Reads "[--method M] SRC DST"; false, with what is wrong in `problem`, on anything else.
bool ParseArgs(const std::vector<std::string>& args, std::string& method, std::string& source, std::string& destination,
               std::string& problem) {
  // Stands when no --method is given; if the option is repeated, the last one wins.
  method = "gzip";
  std::vector<std::string> paths;
  for (size_t i = 0; i < args.size(); ++i) {
    // The word after --method is taken as the name whatever it looks like, so "--method --x" asks
    // for a method called "--x" and reports no unknown option.
    if (args[i] == "--method") {
      if (i + 1 >= args.size()) {
        problem = texts::kKvtoolMethodNeedsName;
        return false;
      }
      method = args[++i];
    } else if (args[i].compare(0, 9, "--method=") == 0) {
      method = args[i].substr(9);
    } else if (args[i].size() > 1 && args[i][0] == '-' && args[i] != "-") {
      problem = console::FormatText(texts::kKvtoolUnknownOption, args[i].c_str());
      return false;
    } else {
      // A lone "-" and an empty word also land here and count as paths.
      paths.push_back(args[i]);
    }
  }
  // Catches "--method=" with nothing after it, where substr(9) gives an empty string, and an empty
  // word after --method.
  if (method.empty()) {
    problem = texts::kKvtoolMethodNeedsName;
    return false;
  }
  if (paths.size() != 2) {
    problem = paths.size() < 2 ? texts::kKvtoolSourceAndDestinationNeeded : texts::kKvtoolOnlyOneSourceAndDestination;
    return false;
  }
  // Set only once the whole call has proved well formed; on failure the caller gets `problem` and
  // both paths stay as they were.
  source = paths[0];
  destination = paths[1];
  return true;
}

// Runs one conversion; when it fails, an output file that it made (or left
// empty) is removed, so that no empty or partial file passes for a result.
template <typename Conversion>
int RunConversion(const std::vector<std::string>& args, const char* usage, Conversion convert) {
  std::string method, source, destination, problem;
  if (!ParseArgs(args, method, source, destination, problem)) return kvtool::Usage(usage, problem);
  std::error_code ec;
  // Must be asked before the conversion, since afterwards a file made by it looks the same as one
  // that was already there.
  bool existed = fs::exists(destination, ec);
  if (convert(method.c_str(), source.c_str(), destination.c_str())) return kvtool::kExitOk;
  // A new file goes whatever its size, an older one only if it is now empty; an older file that
  // still has bytes stays. The regular-file test keeps folders and devices out of this, and a size
  // that cannot be read counts as not empty, so that file stays too.
  if (fs::is_regular_file(destination, ec) && (!existed || fs::file_size(destination, ec) == 0))
    fs::remove(destination, ec);
  return kvtool::kExitFailed;
}

int Compress(const std::vector<std::string>& args) {
  return RunConversion(args, texts::kKvtoolCompressUsage,
                       [](const char* method, const char* source, const char* destination) {
                         return CompressFile(method, source, destination, nullptr);
                       });
}

int Expand(const std::vector<std::string>& args) {
  return RunConversion(args, texts::kKvtoolExpandUsage,
                       [](const char* method, const char* source, const char* destination) {
                         return DecompressFile(method, source, destination, nullptr);
                       });
}

// Both entries are registered during static initialisation, before main looks up the command word.
kvtool::KvRegister g_compress({"compress", texts::kKvtoolCompressUsage, texts::kKvtoolCompressHelp, Compress});
kvtool::KvRegister g_expand({"expand", texts::kKvtoolExpandUsage, texts::kKvtoolExpandHelp, Expand});

}  // namespace
