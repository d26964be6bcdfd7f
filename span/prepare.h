// The archive of one dropped file: its target name, and the file compressed into the work archive when it is needed.
#pragma once
#include <cstdint>
#include <string>

namespace span {

// Target name and source of one dropped file, compressing it into the work
// archive unless it is already ".gz" (without regard to case). False when
// the compression failed or the target name is too long (reported): too
// long for its buffers, or its longest piece name too long for the floppy's
// file names. With `compress` false the line is begun the same
// ("Compression " and all) but nothing is compressed: the caller compresses
// into the work archive.
bool PrepareArchive(const std::string& path, const char* workArchive, std::string& targetName, std::string& source,
                    bool compress = true);

// The most bytes the gzip stream of an input of `inputLength` bytes can
// take (deflate's worst case on data that does not compress, with the gzip
// header and trailer).
int64_t GzipStreamBound(int64_t inputLength);

}  // namespace span
