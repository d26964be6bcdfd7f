// Directory search on the posix platform: a folder listing filtered by a wildcard.
#include "platform/dirsearch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>

#include "pathmap.h"
#include "platform/dirsearch_internal.h"
#include "platform/wildcard.h"

namespace kv {

// Splits the pattern into a folder and a name wildcard, maps the folder with MapPath and collects
// the bare names of the entries that match; true means at least one was found. The names keep
// readdir's order, which is not sorted, and a folder that cannot be opened leaves `names` empty.
bool detail::SearchDirectory(const char* pattern, unsigned mask, std::vector<std::string>& names, bool firstOnly) {
  names.clear();
  std::string p = pattern ? pattern : "";
  size_t cut = p.find_last_of("\\/");
  std::string folder, namePattern;
  if (cut != std::string::npos) {
    folder = p.substr(0, cut + 1);
    namePattern = p.substr(cut + 1);
  } else if (p.size() >= 2 && p[1] == ':') {
    // "c:*.txt" has no separator and becomes folder "c:" with wildcard "*.txt".
    folder = p.substr(0, 2);
    namePattern = p.substr(2);
  } else {
    folder = ".";
    namePattern = p;
  }
  std::string dirPath = MapPath(folder.c_str());
  if (dirPath.empty()) dirPath = ".";
  DIR* dir = ::opendir(dirPath.c_str());
  if (!dir) return false;
  while (struct dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!WildcardMatch(namePattern.c_str(), name.c_str())) continue;
    std::string full = dirPath;
    if (full.back() != '/') full += '/';
    full += name;
    struct stat st;
    if (::stat(full.c_str(), &st) != 0) continue;
    // Of the mask only the folder bit counts here; stat follows links, so a link to a folder is
    // filtered like a folder.
    if (S_ISDIR(st.st_mode) && !(mask & kAttrDirectory)) continue;
    names.push_back(name);
    if (firstOnly) break;
  }
  ::closedir(dir);
  return !names.empty();
}

}  // namespace kv
