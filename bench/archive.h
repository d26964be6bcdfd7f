// The benches' ready archive: a gzip file of noise in stored blocks.
#pragma once
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// A ready gzip archive of about `bytes` bytes: incompressible data in
// stored blocks, with the plain 10-byte header the program reads back.
inline bool MakeArchive(const std::string& path, long long bytes) {
  gzFile gz = gzopen(path.c_str(), "wb0");
  if (!gz) return false;
  std::vector<char> chunk(1 << 20);
  uint32_t s = 2463534242u;
  bool ok = true;
  for (long long done = 0; done < bytes && ok; done += static_cast<long long>(chunk.size())) {
    for (char& c : chunk) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      c = static_cast<char>(s);
    }
    unsigned n = static_cast<unsigned>(std::min<long long>(bytes - done, static_cast<long long>(chunk.size())));
    ok = gzwrite(gz, chunk.data(), n) == static_cast<int>(n);
  }
  return gzclose(gz) == Z_OK && ok;
}

}  // namespace bench
