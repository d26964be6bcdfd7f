// Why drive A: could not be used (no floppy, a write-protected floppy, a floppy not formatted), in the prompt's words.
#pragma once
#include <functional>

namespace kv {

enum class DriveProblem { kNone, kNoFloppy, kWriteProtected, kNotFormatted };

// The system's error numbers (Windows' own) that name a problem of the floppy.
constexpr unsigned kSystemErrorWriteProtect = 19;          // ERROR_WRITE_PROTECT
constexpr unsigned kSystemErrorNotReady = 21;              // ERROR_NOT_READY: no floppy in the drive
constexpr unsigned kSystemErrorNotDosDisk = 26;            // ERROR_NOT_DOS_DISK
constexpr unsigned kSystemErrorUnrecognizedVolume = 1005;  // ERROR_UNRECOGNIZED_VOLUME
constexpr unsigned kSystemErrorUnrecognizedMedia = 1785;   // ERROR_UNRECOGNIZED_MEDIA: not formatted

// The problem that a system error number names; kNone for any other error.
DriveProblem DriveProblemOfSystemError(unsigned code);
// The reason a floppy prompt gives for the problem ("Pas de disquette dans le
// lecteur", "La disquette est protégée en écriture", "La disquette n'est pas
// formatée"); null for kNone.
const char* DriveProblemReason(DriveProblem problem);
// The problem of the latest call of the file layer (platform/file.h) or of
// DriveFreeSpace that failed; kNone when that failure had another cause (a
// missing file, a full floppy, an error the system does not tie to the floppy).
// The floppy flows run on one thread: it is the program's, not each thread's.
DriveProblem LastDriveProblem();
// The prompt's reason for the latest failure when the floppy caused it, else `otherwise`.
const char* DriveProblemReasonOr(const char* otherwise);

// Sets the process's error mode so that a call on a drive without a floppy,
// or with one the system cannot read, fails (with the error above) instead of
// showing the system's "insert a disk" box (SEM_FAILCRITICALERRORS). Returns
// the mode that was set before. Nothing to do on posix (returns 0).
unsigned FailDriveErrorsQuietly();

// Test hook: while set and returning a non-zero system error number, the file
// layer's opens and creations of a path on drive A: (on Windows its other
// calls on such paths too) and DriveFreeSpace('A') fail as if the system had
// answered that number, before the free-space hook is asked.
using DriveFaultHook = std::function<unsigned()>;
void SetDriveFaultHook(DriveFaultHook hook);

}  // namespace kv
