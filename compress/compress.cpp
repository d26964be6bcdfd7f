// Compression front-end: method table, file handling and failure reports around the codec.
#include "compress/compress.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "compress/gzip.h"
#include "compress/gzreport.h"
#include "console/console.h"
#include "console/progress.h"
#include "platform/file.h"
#include "platform/filedate.h"
#include "platform/lzexpand.h"
#include "platform/process.h"
#include "texts/codec.h"

using namespace console;

namespace codec {

namespace {

// Room for a method name and two quoted paths of 255 characters.
constexpr int kCommandSize = 1024;
// The longest path the system opens (MAX_PATH without its terminator).
constexpr size_t kLongestPath = 259;

bool IsGzipMethod(const char* method) { return std::strncmp(method, "gzip", 4) == 0; }

bool Finish(bool ok, const char* destination, const TDateStamp* date) {
  if (ok) {
    if (date) SetFileDate(destination, date);
    return true;
  }
  ConsoleOut.PrintColor(kColorRed, texts::kCodecWriteError, destination);
  return false;
}

// A path goes between double quotes on the command line. One that holds a
// double quote itself, or that ends with a backslash (which would escape the
// closing quote), would end its word early and hand the program other
// arguments than the two paths: it is refused.
bool QuotablePath(const char* path) {
  size_t n = std::strlen(path);
  return std::strchr(path, '"') == nullptr && (n == 0 || path[n - 1] != '\\');
}

// Formats an external command line that names `source` and `destination`;
// a line that would not fit, or a path that cannot be quoted, is refused
// rather than made into another command.
KV_PRINTF(3, 4) bool RunFormatted(const char* source, const char* destination, const char* format, ...) {
  if (!QuotablePath(source) || !QuotablePath(destination)) {
    ConsoleOut.PrintColor(kColorRed, texts::kCodecCannotCreateProcess);
    return false;
  }
  char command[kCommandSize];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(command, sizeof command, format, args);
  va_end(args);
  if (n < 0 || n >= kCommandSize) {
    ConsoleOut.PrintColor(kColorRed, texts::kCodecCannotCreateProcess);
    return false;
  }
  return RunProcess(command);
}

// Opens the source of the codec, or says why not.
bool OpenSource(const char* source, kv::FileHandle& in) {
  in.Reset(kv::FileOpenRead(source));
  if (in.IsOpen()) return true;
  ConsoleOut.PrintColor(kColorRed, texts::kCodecCannotOpenForReading, source);
  return false;
}

// The pair is open: the output takes the date given, and the codec's state names both files.
void NameOpenFiles(const char* source, const char* destination, const TDateStamp* date, kv::FileHandle& out) {
  if (date) kv::SetFileDosDateTime(out.Get(), date->DosDateTime);
  SetGzipName(GzipState.InputName, source);
  SetGzipName(GzipState.OutputName, destination);
}

// Opens the source and creates the destination of the compressor, and
// names both in the codec's state.
bool OpenCompressFiles(const char* source, const char* destination, const TDateStamp* date, kv::FileHandle& in,
                       kv::FileHandle& out) {
  if (!OpenSource(source, in)) return false;
  out.Reset(kv::FileCreate(destination));
  if (!out.IsOpen()) {
    ConsoleOut.PrintColor(kColorRed, texts::kCodecCannotOpenForWriting, destination);
    in.Close();
    return false;
  }
  NameOpenFiles(source, destination, date, out);
  return true;
}

// The one name of the file that an expansion writes before it takes the
// destination's place: the destination's name and ".kelvane-restauration",
// or, when that would be too long a path, "~kv", eight hex digits of the
// destination's name and ".tmp" in its folder. Always the same name for the
// same destination, so that what a killed expansion left is found and
// removed by the next one, and never more than one per destination.
std::string ExpansionTemporary(const std::string& dest) {
  std::string temporary = dest + ".kelvane-restauration";
  if (temporary.size() <= kLongestPath) return temporary;
  size_t cut = dest.find_last_of("\\/");
  uint32_t hash = 2166136261u;  // FNV-1a of the whole destination
  for (char c : dest) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  char name[16];
  std::snprintf(name, sizeof name, "~kv%08x.tmp", static_cast<unsigned>(hash));
  return dest.substr(0, cut == std::string::npos ? 0 : cut + 1) + name;
}

// Why the destination's folder cannot take the temporary file, from errno.
std::string CauseOf(int error, const std::string& dest) {
  size_t cut = dest.find_last_of("\\/");
  std::string folder = cut == std::string::npos ? std::string(".") : dest.substr(0, cut);
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return FormatText(texts::kCodecFolderMissing, folder.c_str());
    case EACCES:
    case EPERM:
    case EROFS:
      return FormatText(texts::kCodecFolderWriteProtected, folder.c_str());
    case ENOSPC:
      return FormatText(texts::kCodecFolderFull, folder.c_str());
    case EEXIST:
    case EISDIR:
      return texts::kCodecFolderHoldsTemporaryName;
    default:
      return std::strerror(error);
  }
}

// Opens the source of an expansion and creates, in the destination's
// folder, the new file that receives the output (ExpansionTemporary), after
// removing a stale one of exactly that name. Names both in the codec's
// state; the codec's messages name the destination.
bool OpenExpandFiles(const char* source, const char* destination, const TDateStamp* date, std::string& temporary,
                     kv::FileHandle& in, kv::FileHandle& out) {
  if (!OpenSource(source, in)) return false;
  temporary = ExpansionTemporary(destination);
  // Left by an expansion that was killed: it is nobody's file.
  if (kv::PathExists(temporary.c_str()) && !kv::IsDirectory(temporary.c_str())) kv::RemoveFile(temporary.c_str());
  errno = 0;
  out.Reset(kv::FileCreateNew(temporary.c_str()));
  if (!out.IsOpen()) {
    int error = errno;
    ConsoleOut.Print(texts::kCodecCannotOpenTemporary, destination, temporary.c_str(),
                     CauseOf(error, destination).c_str());
    in.Close();
    return false;
  }
  NameOpenFiles(source, destination, date, out);
  return true;
}

// Runs the codec over the open pair, prints the codec's line when it failed,
// then closes the destination and the source.
TGzipResult RunCodec(TGzipResult (*codec)(int, int), kv::FileHandle& in, kv::FileHandle& out) {
  TGzipResult result = codec(in.Get(), out.Get());
  GzipReport(result);
  out.Close();
  in.Close();
  return result;
}

}  // namespace

int GzipLevelOf(const char* method) {
  if (std::strcmp(method, "gzip -1") == 0) return 1;
  if (std::strcmp(method, "gzip -9") == 0) return 9;
  return 6;
}

bool CompressFile(const char* method, const char* source, const char* destination, const TDateStamp* date) {
  bool whole = true;
  return CompressFilePrefix(method, source, destination, date, -1, whole);
}

bool CompressFilePrefix(const char* method, const char* source, const char* destination, const TDateStamp* date,
                        int64_t want, bool& whole) {
  whole = true;
  if (!IsGzipMethod(method))
    return Finish(RunFormatted(source, destination, "%s \"%s\" \"%s\"", method, source, destination), destination,
                  date);

  GzipState.CompressionLevel = GzipLevelOf(method);
  kv::FileHandle in, out;
  if (!OpenCompressFiles(source, destination, date, in, out)) return Finish(false, destination, date);
  GzipState.TimeStamp = 0;
  GzipState.InputCount = 0;
  ProgressOut.Begin(kv::FileLength(in.Get()), texts::kCodecCompressionStep);
  TGzipResult result = TGzipCodec().CompressPrefix(in.Get(), out.Get(), want, &whole);
  GzipReport(result);
  out.Close();
  in.Close();
  if (result.status == GzipStatus::kReadError) {
    // The source could not be read to its end: no write failed, and the
    // destination holds no complete member.
    ConsoleOut.PrintColor(kColorRed, texts::kCodecSourceUnreadable, source);
    return false;
  }
  if (!result.Done()) ConsoleOut.PrintColor(kColorRed, texts::kCodecCompressionError, destination);
  return Finish(result.Done(), destination, date);
}

bool DecompressFile(const char* method, const char* source, const char* destination, const TDateStamp* date) {
  if (std::strcmp(method, "compress") == 0) {
    int src = kv::LzOpenRead(source);
    if (src < 0) {
      ConsoleOut.PrintColor(kColorRed, texts::kCodecCannotOpenForReading, source);
      return false;
    }
    int dst = kv::LzOpenCreate(destination);
    if (dst <= 0) {
      ConsoleOut.PrintColor(kColorRed, texts::kCodecCannotOpenForWriting, destination);
      kv::LzClose(src);
      return false;
    }
    bool ok = kv::LzCopy(src, dst) >= 0;
    if (!ok) ConsoleOut.PrintColor(kColorRed, texts::kCodecWriteError, destination);
    kv::LzClose(src);
    kv::LzClose(dst);
    return ok;
  }
  if (!IsGzipMethod(method))
    return Finish(RunFormatted(source, destination, "expand \"%s\" \"%s\"", source, destination), destination, date);

  // The stream is expanded into a new file beside the destination, which
  // takes the destination's place only once every member's CRC-32 and
  // length have been checked: a damaged stream, a full disk or an
  // unreadable source never harms a file already there under that name.
  std::string temporary;
  kv::FileHandle in, out;
  bool ok = OpenExpandFiles(source, destination, date, temporary, in, out);
  bool codecFailed = false, inputFault = false;
  if (ok) {
    GzipState.InputCount = 0;
    GzipState.OutputCount = 0;
    ProgressOut.Begin(kv::FileLength(in.Get()), texts::kCodecDecompressionStep);
    TGzipResult result = RunCodec(GzipExpandStream, in, out);
    ok = result.Done();
    codecFailed = !ok;
    if (ok && !kv::RenameReplacing(temporary.c_str(), destination)) {
      ConsoleOut.Print(texts::kCodecCannotOpenForWriting, destination);
      ok = false;
    }
    if (!ok) kv::RemoveFile(temporary.c_str());
    // A fault of the archive itself is said by the codec's line, which
    // names it: no write failed, and none is claimed.
    inputFault = result.InputFault();
  }
  if (ok) return Finish(true, destination, date);
  if (!inputFault) {
    if (codecFailed) ConsoleOut.PrintColor(kColorRed, texts::kCodecCompressionError, destination);
    Finish(false, destination, date);
  }
  ConsoleOut.PrintColor(kColorRed, texts::kCodecNothingRestored, destination);
  return false;
}

bool RunProcess(const char* commandLine) {
  int exitCode = -1;
  switch (kv::RunAndWait(commandLine, exitCode)) {
    case kv::ProcessResult::kNotStarted:
      ConsoleOut.PrintColor(kColorRed, texts::kCodecCannotCreateProcess);
      return false;
    case kv::ProcessResult::kWaitFailed:
      ConsoleOut.PrintColor(kColorRed, texts::kCodecCannotWaitProcess);
      return false;
    case kv::ProcessResult::kExited:
      break;
  }
  return exitCode == 0;
}

bool SetFileDate(const char* path, const TDateStamp* date) {
  kv::FileHandle f(kv::FileOpenReadWrite(path));
  if (!f.IsOpen()) {
    ConsoleOut.PrintColor(kColorRed, texts::kCodecCannotOpenFile, path);
    return false;
  }
  bool ok = kv::SetFileDosDateTime(f.Get(), date->DosDateTime);
  if (!ok) ConsoleOut.PrintColor(kColorRed, texts::kCodecCannotSetDate, path);
  return ok;
}

}  // namespace codec
