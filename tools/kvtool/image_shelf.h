// A folder of floppy images seen as a shelf of floppy folders, for the recovery commands: copied out, written back.
#pragma once
#include <string>

#include "floppyimg/image.h"

namespace kvtool {

// The set of a folder of images: the first set by name whose floppy 1,
// NAME-1.img, is there; its floppies NAME-1.img, NAME-2.img... as the shelf
// `scratch`/disk-1, disk-2...
struct ImageShelf {
  std::string images, setName, scratch;
  floppyimg::Format format = floppyimg::Format::k1440;
  int count = 0;
};

// Copies the files of every image of the set into `scratch` (an empty
// folder). False, after saying why on stderr, when there is no set or an
// image cannot be read.
bool ShelfFromImages(const std::string& images, const std::string& scratch, ImageShelf& set);

// Writes back every floppy folder of the scratch shelf whose files are no
// longer those of its image (a floppy added or rebuilt): a blank floppy of
// the set's format with the folder's files, put in place of NAME-N.img
// through a temporary file. The other images are left as they are. False,
// after saying why, when a floppy does not fit or cannot be written.
bool ImagesFromShelf(const ImageShelf& set);

}  // namespace kvtool
