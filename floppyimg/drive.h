// A folder of floppy image files used as a drive: the floppy in it is one image NAME-N.img, its files written as
// through a handle.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "floppyimg/image.h"

namespace floppyimg {

// The file of floppy `number` of a set written as images: "NAME-N.img".
std::string ImageFileName(const std::string& setName, int number);

// What the floppy flows ask of drive A:, over the images of one folder.
// Every change reaches the image file at once, through a temporary file
// renamed over it (Image::Save): an image never stands half written.
class ImageDrive {
 public:
  // Floppy N is `folder`/NAME-N.img; a blank floppy is of `format`.
  ImageDrive(std::string folder, std::string setName, Format format);

  // Puts floppy `number` in the drive: its image read when the file exists;
  // else, with `blankIfMissing`, a blank floppy whose file is made at its
  // first change (kNotFound without). A file that is not a floppy image
  // gives the image's status, and the drive stays empty.
  Status Insert(int number, bool blankIfMissing);
  // Puts a blank floppy `number` in the drive, to be written anew: its file,
  // when there is one, is replaced at the first change, never before.
  Status InsertBlank(int number);
  void Eject();
  // The floppy in the drive, 0 when it is empty.
  int InDrive() const { return inDrive_; }
  std::string ImagePath(int number) const;

  // Free bytes of the floppy in the drive; -1 when the drive is empty.
  int64_t FreeSpace() const;
  Status List(std::vector<Entry>* entries) const;
  Status Find(const std::string& name, Entry* entry) const;
  Status ReadFile(const std::string& name, const Image::Sink& sink) const;
  Status Delete(const std::string& name);

  // A file written as through a handle: Create, Write as often as needed,
  // Close. The bytes wait in memory (never more than the room the file has
  // on the floppy: the free space and the file of that name it replaces,
  // in one buffer that the drive keeps for the next file)
  // and reach the image and its file at Close. A Write past the room stores
  // nothing of its bytes and gives kDiskFull; Close still writes what came
  // before, as a full floppy keeps a file cut short. Abandon, Eject or a
  // new Create drop a file not closed.
  Status Create(const std::string& name, DosStamp stamp);
  Status Write(const void* bytes, size_t count);
  Status Close();
  void Abandon();

  // A file of the floppy in the drive opened for reading, as through a
  // handle that seeks. It reads the floppy as it was at Open: a change to
  // the drive afterwards (another floppy, a file written) ends it.
  class Reader {
   public:
    Status Open(const ImageDrive& drive, const std::string& name);
    // The bytes read (0 at the end), -1 when the drive changed.
    int Read(void* into, unsigned count);
    // From the start; the new position, or -1 past the end or when the drive changed.
    int64_t Seek(int64_t position);
    int64_t Length() const { return size_; }

   private:
    const ImageDrive* drive_ = nullptr;
    uint64_t generation_ = 0;
    std::vector<uint16_t> clusters_;
    uint32_t size_ = 0, at_ = 0;
  };

 private:
  void Revert();

  std::string folder_, setName_;
  Format format_;
  Image image_;
  int inDrive_ = 0;
  bool open_ = false;
  std::string pendingName_;
  std::string pending_;
  DosStamp pendingStamp_;
  uint64_t room_ = 0;
  // Counts the changes of the floppy in the drive, for the readers.
  uint64_t generation_ = 0;
};

}  // namespace floppyimg
