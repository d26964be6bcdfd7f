// A folder of floppy image files used as a drive: floppies put in and taken out, files read, written, deleted.
#include "floppyimg/drive.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/file.h"

namespace floppyimg {

namespace {

// A volume number of its own for each floppy of a set, the same each time
// the set is written.
uint32_t VolumeId(const std::string& setName, int number) {
  // 32-bit FNV-1a over "NAME-N"; the unsigned product wraps, so equal names and numbers give equal
  // ids.
  uint32_t h = 2166136261u;
  for (char c : setName + "-" + std::to_string(number)) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

}  // namespace

std::string ImageFileName(const std::string& setName, int number) {
  return setName + "-" + std::to_string(number) + ".img";
}

ImageDrive::ImageDrive(std::string folder, std::string setName, Format format)
    : folder_(std::move(folder)), setName_(std::move(setName)), format_(format) {}

std::string ImageDrive::ImagePath(int number) const {
  std::string path = folder_;
  // An empty folder gets no separator, which would turn the relative path into one from the root.
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + ImageFileName(setName_, number);
}

Status ImageDrive::Insert(int number, bool blankIfMissing) {
  // Emptying the drive first means that every failure below leaves it empty, with readers of the
  // previous floppy ended.
  Eject();
  if (number < 1) return Status::kNotFound;
  std::string path = ImagePath(number);
  Status s;
  if (kv::PathExists(path.c_str())) {
    s = image_.Open(path.c_str());
  } else if (blankIfMissing) {
    image_ = Image::Blank(format_, VolumeId(setName_, number));
    // Blank reports a refused geometry by an image without bytes, not by a status.
    s = image_.Bytes().empty() ? Status::kNotFat12 : Status::kOk;
  } else {
    s = Status::kNotFound;
  }
  if (s != Status::kOk) {
    image_ = Image();
    return s;
  }
  inDrive_ = number;
  return Status::kOk;
}

Status ImageDrive::InsertBlank(int number) {
  Eject();
  if (number < 1) return Status::kNotFound;
  image_ = Image::Blank(format_, VolumeId(setName_, number));
  if (image_.Bytes().empty()) return Status::kNotFat12;
  inDrive_ = number;
  return Status::kOk;
}

void ImageDrive::Eject() {
  Abandon();
  image_ = Image();
  inDrive_ = 0;
  // Readers compare this count with the one they saw at Open, so whatever replaces or changes
  // image_ must raise it.
  ++generation_;
}

int64_t ImageDrive::FreeSpace() const { return inDrive_ ? static_cast<int64_t>(image_.FreeBytes()) : -1; }

Status ImageDrive::List(std::vector<Entry>* entries) const {
  entries->clear();
  return inDrive_ ? image_.List("", entries) : Status::kNotFound;
}

Status ImageDrive::Find(const std::string& name, Entry* entry) const {
  return inDrive_ ? image_.Find(name, entry) : Status::kNotFound;
}

Status ImageDrive::ReadFile(const std::string& name, const Image::Sink& sink) const {
  return inDrive_ ? image_.ReadFile(name, sink) : Status::kNotFound;
}

// A change that could not be saved: the floppy is again what its file holds
// (a blank one when it has none yet).
void ImageDrive::Revert() {
  int number = inDrive_;
  if (Insert(number, true) != Status::kOk) Eject();
}

Status ImageDrive::Delete(const std::string& name) {
  if (!inDrive_) return Status::kNotFound;
  Status s = image_.DeleteFile(name);
  // Raised even when the delete is refused: open readers end either way.
  ++generation_;
  if (s == Status::kOk) {
    s = image_.Save(ImagePath(inDrive_).c_str());
    // The entry is already gone from memory, so the floppy is loaded again to match its file. This
    // goes through Eject, which also drops a file still being written.
    if (s != Status::kOk) Revert();
  }
  return s;
}

Status ImageDrive::Create(const std::string& name, DosStamp stamp) {
  // Comes before the checks, so even a refused Create drops the file that was open.
  Abandon();
  if (!inDrive_) return Status::kNotFound;
  Entry old;
  Status s = image_.Find(name, &old);
  uint64_t replaced = 0;
  if (s == Status::kOk) {
    if (old.isFolder) return Status::kIsFolder;
    replaced = image_.ClustersBytes(old.size);
  } else if (s != Status::kNotFound) {
    return s;
  }
  // Image::WriteFile counts the clusters of the file it replaces as free, so they belong to the
  // room. With 512-byte clusters, an old file of 700 bytes adds 1024, not 700.
  room_ = image_.FreeBytes() + replaced;
  pendingName_ = name;
  pendingStamp_ = stamp;
  pending_.clear();
  // One buffer for the whole file, kept from file to file: never more than
  // a floppy, and no fresh pages to fault in for every piece.
  pending_.reserve(static_cast<size_t>(room_));  // room_ is at most a floppy's capacity
  open_ = true;
  return Status::kOk;
}

Status ImageDrive::Write(const void* bytes, size_t count) {
  if (!open_) return Status::kNotFound;
  // Filling the room exactly is allowed: with 1024 bytes of room and 1000 waiting, 24 more fit and
  // 25 are refused whole. The file stays open after a refusal.
  if (pending_.size() + count > room_) return Status::kDiskFull;
  pending_.append(static_cast<const char*>(bytes), count);
  return Status::kOk;
}

Status ImageDrive::Close() {
  if (!open_) return Status::kNotFound;
  open_ = false;
  Status s = image_.WriteFile(pendingName_, pending_, pendingStamp_);
  ++generation_;
  // Must follow WriteFile, which still needs the name and bytes cleared here. They are dropped on
  // failure too, so a failed Close cannot be repeated.
  Abandon();
  if (s == Status::kOk) {
    s = image_.Save(ImagePath(inDrive_).c_str());
    if (s != Status::kOk) Revert();
  }
  return s;
}

void ImageDrive::Abandon() {
  open_ = false;
  pending_.clear();
  pendingName_.clear();
  room_ = 0;
}

Status ImageDrive::Reader::Open(const ImageDrive& drive, const std::string& name) {
  // Stays null until the chain has been read, so after a failed Open both Read and Seek return -1.
  drive_ = nullptr;
  size_ = at_ = 0;
  if (!drive.inDrive_) return Status::kNotFound;
  // The chain is followed once, here; clusters_ then holds just the clusters that `size_` bytes
  // need, which keeps the index in Read within bounds while at_ < size_.
  Status s = drive.image_.FileClusters(name, &clusters_, &size_);
  if (s != Status::kOk) return s;
  drive_ = &drive;
  generation_ = drive.generation_;
  return Status::kOk;
}

int ImageDrive::Reader::Read(void* into, unsigned count) {
  // Checked before the image is touched, since the saved cluster numbers mean nothing after a
  // change. The reader holds a plain pointer, so the drive must outlive it.
  if (!drive_ || drive_->generation_ != generation_) return -1;
  const uint32_t cluster = drive_->image_.ClusterBytes();
  auto* out = static_cast<uint8_t*>(into);
  unsigned done = 0;
  while (done < count && at_ < size_) {
    uint32_t within = at_ % cluster;
    // Each piece stops at the request, the cluster's end or the file's end, whichever is nearest.
    // With 512-byte clusters, 100 bytes from position 500 of a longer file are copied as 12, then
    // 88.
    uint32_t n = std::min({count - done, cluster - within, size_ - at_});
    std::memcpy(out + done, drive_->image_.ClusterData(clusters_[at_ / cluster]) + within, n);
    done += n;
    at_ += n;
  }
  return static_cast<int>(done);
}

int64_t ImageDrive::Reader::Seek(int64_t position) {
  // A position equal to size_ is accepted; the next Read there returns 0.
  if (!drive_ || drive_->generation_ != generation_ || position < 0 || position > size_) return -1;
  at_ = static_cast<uint32_t>(position);
  return position;
}

}  // namespace floppyimg
