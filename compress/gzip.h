// The gzip stream codec over zlib's raw deflate: writes one RFC 1952 member with a fixed 10-byte header,
// reads every header the format allows and several members in a row.
#pragma once
#include <cstdint>

// Settings and counters of the codec, one record for the whole process.
// Callers fill the settings before each call (see below); the codec keeps
// the rest.
struct TGzipState {
  static constexpr int kNameSize = 1024;
  int32_t CompressionLevel = 6;     // 1..9, set before GzipCompress
  uint32_t TimeStamp = 0;           // header MTIME, set to 0 before GzipCompress
  char InputName[kNameSize] = {};   // used only in messages
  char OutputName[kNameSize] = {};  // used only in messages
  uint32_t InputCount = 0;          // bytes read (mod 2^32); ISIZE of the compressor
  uint32_t OutputCount = 0;         // bytes written (mod 2^32); compared with ISIZE by the expander
  uint32_t Crc = 0xFFFFFFFFu;       // running CRC-32 register of the current call
};
extern TGzipState GzipState;

// Copies a path into one of the state's names, cut to fit.
void SetGzipName(char (&name)[TGzipState::kNameSize], const char* path);

// Results of the codec's calls; the numbers are the codec's own and stay as they are.
enum GzipResult : int32_t {
  kGzipDone = 0,
  kGzipFailed = 1,
};

// Compresses everything readable from `input` (a binary descriptor at the
// start of the file) into one gzip member written at the current position of
// `output`. Returns kGzipDone (0) when the whole member was written;
// kGzipFailed (1) when a write
// failed (reported through GzipWriteError) or a read failed (reported
// through GzipReadError, "%s : erreur" with the input name): nothing more is
// written then, and the output holds no complete member.
GzipResult GzipCompress(int input, int output);

// Decodes the DEFLATE data that starts at the current position of `input`,
// writing every decoded byte to `output`, then checks the 8-byte trailer.
// Returns kGzipDone when the data decoded and CRC32 and ISIZE match,
// kGzipFailed otherwise,
// after exactly one message through the hooks below. Bytes after the
// trailer are ignored. Both handles stay open.
GzipResult GzipExpand(int input, int output);

// Expands a whole gzip stream that starts at the current position of
// `input` (its first header byte): every member one after the other, each
// header read with its optional fields (FEXTRA, FNAME, FCOMMENT skipped,
// FHCRC checked, reserved flags refused) and each member's CRC32 and ISIZE
// checked. Bytes after a member that do not begin another one are ignored.
// The stored name is never used. Returns kGzipDone or kGzipFailed like GzipExpand.
GzipResult GzipExpandStream(int input, int output);

// Message hooks: each prints one line on ConsoleOut.
void GzipError(const char* message);  // "%s: %s\n", input name and message
void GzipReadError();                 // a failed read, or the end of the input too early
void GzipWriteError();                // a failed write to the output
