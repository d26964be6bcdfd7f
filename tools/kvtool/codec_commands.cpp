// kvtool compress / expand: one whole file through the compression front-end.
#include <cstring>
#include <string>
#include <vector>

#include "compress/compress.h"
#include "tools/kvtool/kvtool.h"

namespace {

constexpr const char* kCompressUsage = "compress [--method M] SRC DST";
constexpr const char* kExpandUsage = "expand [--method M] SRC DST";
constexpr const char* kCompressHelp = "    compresses the file SRC into the file DST with the method M\n";
constexpr const char* kExpandHelp = "    expands the file SRC into the file DST with the method M\n";

// Reads "[--method M] SRC DST"; false on anything else.
bool ParseArgs(const std::vector<std::string>& args, std::string& method, std::string& source,
               std::string& destination) {
  method = "gzip";
  std::vector<std::string> paths;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--method") {
      if (i + 1 >= args.size()) return false;
      method = args[++i];
    } else if (args[i].compare(0, 9, "--method=") == 0) {
      method = args[i].substr(9);
    } else if (args[i].size() > 1 && args[i][0] == '-' && args[i] != "-") {
      return false;  // unknown option
    } else {
      paths.push_back(args[i]);
    }
  }
  if (paths.size() != 2 || method.empty()) return false;
  source = paths[0];
  destination = paths[1];
  return true;
}

int Compress(const std::vector<std::string>& args) {
  std::string method, source, destination;
  if (!ParseArgs(args, method, source, destination)) return kvtool::Usage(kCompressUsage);
  return CompressFile(method.c_str(), source.c_str(), destination.c_str(), nullptr) ? kvtool::kExitOk
                                                                                    : kvtool::kExitFailed;
}

int Expand(const std::vector<std::string>& args) {
  std::string method, source, destination;
  if (!ParseArgs(args, method, source, destination)) return kvtool::Usage(kExpandUsage);
  return DecompressFile(method.c_str(), source.c_str(), destination.c_str(), nullptr) ? kvtool::kExitOk
                                                                                      : kvtool::kExitFailed;
}

kvtool::KvRegister g_compress({"compress", kCompressUsage, kCompressHelp, Compress});
kvtool::KvRegister g_expand({"expand", kExpandUsage, kExpandHelp, Expand});

}  // namespace
