// Drive A: served by a folder of floppy images: sets named by the flow, floppies put in for the prompts, files by
// handle.
#include "floppyimg/provider.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/dirsearch.h"
#include "platform/file.h"
#include "texts/span.h"

namespace floppyimg {

namespace {

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
  if (text.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char a = text[text.size() - tail.size() + i], b = tail[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

DosStamp Now() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  return MakeDosStamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace

std::string SetNameOf(const std::string& fileName) {
  std::string name = fileName;
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot + 1 < name.size() &&
      name.find_first_not_of("0123456789", dot + 1) == std::string::npos)
    name.erase(dot);
  if (EndsWithNoCase(name, ".gz") && name.size() > 3) name.erase(name.size() - 3);
  return name;
}

ImageFolderProvider::ImageFolderProvider(std::string folder, Format format)
    : folder_(std::move(folder)), format_(format) {}

void ImageFolderProvider::UseSet(const std::string& setName) {
  files_.clear();
  if (drive_ && setName == setName_) {
    drive_->Eject();
    return;
  }
  setName_ = setName;
  drive_ = std::make_unique<ImageDrive>(folder_, setName_, format_);
}

bool ImageFolderProvider::Insert(const std::string& setName, int number) {
  blankAwaited_ = false;
  UseSet(setName);
  return drive_->Insert(number, false) == Status::kOk;
}

// The first set of the folder, in the order of the names, whose floppy 1 is
// there and reads.
bool ImageFolderProvider::ChooseSetForReading() {
  std::string pattern = folder_;
  if (!pattern.empty() && pattern.back() != '/' && pattern.back() != '\\') pattern += '/';
  std::vector<std::string> names;
  if (!kv::FindAllMatches((pattern + "*-1.img").c_str(), 0, names)) return false;
  std::sort(names.begin(), names.end());
  for (const std::string& n : names)
    if (Insert(n.substr(0, n.size() - 6), 1)) return true;
  return false;
}

bool ImageFolderProvider::InsertForWriting(int number) {
  if (!drive_) return false;
  files_.clear();
  return drive_->InsertBlank(number) == Status::kOk;
}

bool ImageFolderProvider::Holds(const std::string& name) const {
  Entry entry;
  return InDrive() && drive_->Find(name, &entry) == Status::kOk && !entry.isFolder;
}

int64_t ImageFolderProvider::FreeSpace() {
  // An empty drive waits for the first file written, which names the set: a
  // blank floppy is what it will get.
  if (!InDrive()) {
    blankAwaited_ = true;
    return Image::Blank(format_, 0).FreeBytes();
  }
  return drive_->FreeSpace();
}

bool ImageFolderProvider::List(std::vector<kv::DriveAEntry>& entries) {
  entries.clear();
  if (!InDrive() && blankAwaited_) return true;  // the blank floppy to be written holds nothing
  if (!InDrive() && !ChooseSetForReading()) return false;
  std::vector<Entry> found;
  if (drive_->List(&found) != Status::kOk) return false;
  for (const Entry& e : found) {
    unsigned attributes = e.attributes & 0x3Fu;
    if (e.isFolder) attributes |= kv::kAttrDirectory;
    entries.push_back({e.name, attributes});
  }
  return true;
}

int ImageFolderProvider::OpenRead(const std::string& name) {
  if (!InDrive() && (blankAwaited_ || !ChooseSetForReading())) return -1;
  auto file = std::make_unique<OpenFile>();
  if (file->reader.Open(*drive_, name) != Status::kOk) return -1;
  int handle = nextHandle_++;
  files_[handle] = std::move(file);
  return handle;
}

int ImageFolderProvider::Create(const std::string& name) {
  if (!InDrive()) {
    UseSet(SetNameOf(name));
    if (!InsertForWriting(nextForWriting_)) return -1;
  }
  // One file is written at a time: a file still open for writing is dropped.
  for (auto it = files_.begin(); it != files_.end();) it = it->second->writing ? files_.erase(it) : std::next(it);
  if (drive_->Create(name, Now()) != Status::kOk) return -1;
  auto file = std::make_unique<OpenFile>();
  file->writing = true;
  int handle = nextHandle_++;
  files_[handle] = std::move(file);
  return handle;
}

int ImageFolderProvider::Read(int handle, void* buffer, unsigned count) {
  auto it = files_.find(handle);
  if (it == files_.end() || it->second->writing) return -1;
  return it->second->reader.Read(buffer, count);
}

int ImageFolderProvider::Write(int handle, const void* buffer, unsigned count) {
  auto it = files_.find(handle);
  if (it == files_.end() || !it->second->writing) return -1;
  if (drive_->Write(buffer, count) != Status::kOk) return -1;
  it->second->written += count;
  return static_cast<int>(count);
}

int64_t ImageFolderProvider::Seek(int handle, int64_t offset) {
  auto it = files_.find(handle);
  if (it == files_.end()) return -1;
  if (it->second->writing) return offset == it->second->written ? offset : -1;
  return it->second->reader.Seek(offset);
}

int64_t ImageFolderProvider::Length(int handle) {
  auto it = files_.find(handle);
  if (it == files_.end()) return -1;
  return it->second->writing ? it->second->written : it->second->reader.Length();
}

int ImageFolderProvider::Close(int handle) {
  auto it = files_.find(handle);
  if (it == files_.end()) return -1;
  bool writing = it->second->writing;
  files_.erase(it);
  if (!writing) return 0;
  return drive_->Close() == Status::kOk ? 0 : -1;
}

bool ImageFolderProvider::Remove(const std::string& name) { return InDrive() && drive_->Delete(name) == Status::kOk; }

bool ImageFolderProvider::InsertDisk(int diskNumber, const char* reason) {
  const std::string why = reason ? reason : "";
  if (why == "Disquette de remplacement (vide s.v.p.)") {
    // The floppy of that number is written anew; the piece's name names the set.
    if (drive_) drive_->Eject();
    files_.clear();
    nextForWriting_ = diskNumber;
    blankAwaited_ = true;
    return true;
  }
  if (why == "Prochaine disquette" || why == "Taille insuffisante de la disquette")
    return InDrive() && InsertForWriting(InDrive() + 1);
  // A real failure (an image that cannot be made or written): the user is told.
  return false;
}

bool ImageFolderProvider::InsertHolding(const std::string& name, const char* reason) {
  std::string onA = name;
  if (onA.size() >= 2 && onA[1] == ':') onA.erase(0, 2);
  while (!onA.empty() && (onA[0] == '\\' || onA[0] == '/')) onA.erase(0, 1);
  if (Holds(onA)) {
    // Named yet not opened: the image is damaged there, the user is told.
    if (reason && std::strcmp(reason, texts::kReasonFileNotFound) == 0) return false;
    return true;
  }
  std::string setName = setName_.empty() ? SetNameOf(onA) : setName_;
  const int from = InDrive();
  // The floppies after the one in the drive first, as a set is read, then those before it.
  for (int pass = 0; pass < 2; ++pass) {
    for (int n = pass == 0 ? from + 1 : 1; pass == 0 || n < from; ++n) {
      UseSet(setName);
      if (!kv::PathExists(drive_->ImagePath(n).c_str())) break;
      if (drive_->Insert(n, false) == Status::kOk && Holds(onA)) return true;
    }
  }
  if (from > 0) Insert(setName, from);
  return false;
}

void ImageFolderProvider::NewFlow() {
  files_.clear();
  if (drive_) drive_->Eject();
  setName_.clear();
  drive_.reset();
  nextForWriting_ = 1;
  blankAwaited_ = false;
}

}  // namespace floppyimg
