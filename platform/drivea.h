// Drive A: served by the program itself (a folder of floppy images, say): the provider that files, searches and
// the free space of "a:" paths go to while one is set.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kv {

// One entry of the root of the provider's floppy.
struct DriveAEntry {
  std::string name;
  unsigned attributes = 0;  // FileAttr bits (fileattr.h)
};

// What the file calls (file.h), the folder search (dirsearch.h) and the free
// space (diskfree.h) ask of drive A: while a provider is set. Names are those
// of the floppy's root, without the drive ("lettre.txt.gz.1"). Handles are
// the provider's own small numbers from 0; the file calls hand them out as
// descriptors at kDriveAHandleBase and above, so that they never meet the
// system's. Every call returns as the file calls do: -1 (or false) on failure.
class DriveAProvider {
 public:
  virtual ~DriveAProvider() = default;

  // Bytes free on the floppy in the drive; -1 when there is none.
  virtual int64_t FreeSpace() = 0;
  // The entries of the floppy's root; false when the drive has no floppy.
  virtual bool List(std::vector<DriveAEntry>& entries) = 0;
  virtual int OpenRead(const std::string& name) = 0;
  // Creates the file or replaces one of that name, opened for writing.
  virtual int Create(const std::string& name) = 0;
  virtual int Read(int handle, void* buffer, unsigned count) = 0;
  virtual int Write(int handle, const void* buffer, unsigned count) = 0;
  virtual int64_t Seek(int handle, int64_t offset) = 0;
  virtual int64_t Length(int handle) = 0;
  // Ends a file; for a file written, its bytes reach the floppy here.
  virtual int Close(int handle) = 0;
  virtual bool Remove(const std::string& name) = 0;

  // The floppy prompts (the spanning flows' AskForDisk and AskForPiece):
  // true when the provider has put in the floppy asked for itself, so that
  // no prompt is needed; false when the user must be asked.
  virtual bool InsertDisk(int diskNumber, const char* reason) = 0;
  virtual bool InsertHolding(const std::string& name, const char* reason) = 0;
  // A flow of the window begins (a drop, a reading, a check): the drive is
  // empty again, the next flow chooses its own floppy.
  virtual void NewFlow() = 0;
};

// The provider's descriptors start here.
constexpr int kDriveAHandleBase = 0x40000000;

// Sets the provider of drive A:; null gives drive A: back to the system.
void SetDriveAProvider(std::shared_ptr<DriveAProvider> provider);
// The provider set, or null.
DriveAProvider* CurrentDriveAProvider();

namespace detail {
// The provider when `path` is on drive A: ("a:\x", "A:x") and one is set,
// with the name of the root's entry in `name`; null otherwise.
DriveAProvider* DriveAProviderFor(const char* path, std::string& name);
// The provider when `fd` is one of its descriptors, with its handle.
DriveAProvider* DriveAProviderOf(int fd, int& handle);
// True when the provider's floppy holds `name` (the root itself for ""),
// a folder when `folder`, letter case aside.
bool DriveAHas(DriveAProvider* provider, const std::string& name, bool folder);
// A provider's handle as a descriptor (-1 stays -1).
int DriveADescriptor(int handle);
// Reads `size` bytes, or as many as are left, of the file that the file
// layer opened on the provider's drive A: as `fd`; -1 on a failure.
int DriveAReadBlock(int fd, char* buffer, unsigned size);
}  // namespace detail

}  // namespace kv
