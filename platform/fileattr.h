// The DOS attribute bits of a directory entry, as searches take them in their mask and drive A: gives them.
#pragma once

namespace kv {

enum FileAttr : unsigned {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  // Every kind of entry: plain, hidden, system and folders alike.
  kAttrAnyEntry = 0x1FF,
};

}  // namespace kv
