// Drive A: served by a folder of floppy images: the set's floppies NAME-1.img, NAME-2.img... put in as the flows ask.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "floppyimg/drive.h"
#include "platform/drivea.h"

namespace floppyimg {

// The floppy prompts are answered by the folder itself: writing takes the
// next floppy of the set (a blank one, its image made or replaced as its
// first file is written), reading and checking find the image that holds the
// piece asked for. A prompt is left to the user only when that fails.
//
// The set's name NAME comes from the flow: the first file written names it
// ("lettre.txt.gz.1" gives "lettre.txt"); reading takes the first set of the
// folder whose floppy 1 is there, in the order of the names. An empty drive
// is taken for one that waits for a blank floppy once the writer measured
// its room, for one of a set to read once its files are listed.
class ImageFolderProvider : public kv::DriveAProvider {
 public:
  ImageFolderProvider(std::string folder, Format format);

  const std::string& Folder() const { return folder_; }
  // The set in use ("" before a flow chose one) and its floppy in the drive (0: none).
  const std::string& SetName() const { return setName_; }
  int InDrive() const { return drive_ ? drive_->InDrive() : 0; }
  // Puts floppy `number` of `setName` in the drive as it is; false when its
  // image is missing or cannot be read.
  bool Insert(const std::string& setName, int number);

  int64_t FreeSpace() override;
  bool List(std::vector<kv::DriveAEntry>& entries) override;
  int OpenRead(const std::string& name) override;
  int Create(const std::string& name) override;
  int Read(int handle, void* buffer, unsigned count) override;
  int Write(int handle, const void* buffer, unsigned count) override;
  int64_t Seek(int handle, int64_t offset) override;
  int64_t Length(int handle) override;
  int Close(int handle) override;
  bool Remove(const std::string& name) override;
  bool InsertDisk(int diskNumber, const char* reason) override;
  bool InsertHolding(const std::string& name, const char* reason) override;
  void NewFlow() override;

 private:
  struct OpenFile {
    bool writing = false;
    int64_t written = 0;
    ImageDrive::Reader reader;
  };
  void UseSet(const std::string& setName);
  bool ChooseSetForReading();
  bool InsertForWriting(int number);
  bool Holds(const std::string& name) const;

  std::string folder_;
  Format format_;
  std::string setName_;
  std::unique_ptr<ImageDrive> drive_;
  // The floppy that the next file written goes onto while the drive is empty.
  int nextForWriting_ = 1;
  // The drive is empty and waits for a file written (the writer measured its
  // room, or a replacement floppy was asked for): it reads as a blank floppy,
  // never as a floppy of a set of the folder.
  bool blankAwaited_ = false;
  std::map<int, std::unique_ptr<OpenFile>> files_;
  int nextHandle_ = 0;
};

// The set's name that a file written on its floppies gives: the name without
// its piece number and without ".gz" ("lettre.txt.gz.12" gives "lettre.txt").
std::string SetNameOf(const std::string& fileName);

}  // namespace floppyimg
