// A simulated floppy drive A: (a shelf of floppies, each a folder with a capacity) and a scripted user.
#include "sim/floppy.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/diskfree.h"
#include "platform/file.h"
#include "sim/files.h"
#include "texts/read.h"
#include "texts/span.h"

namespace fs = std::filesystem;

namespace sim {

// Stands in for a floppy drive and for the person in front of it, so that flows which ask for
// disks can run unattended. The shelf keeps each floppy as a folder and answers the platform's
// hooks for drive A: and its free space from whichever one is inserted. The scripted user answers
// message boxes through another hook, by script or by reading the text, and changes the floppy in
// the shelf before replying. Both objects register themselves by address, so they must stay in
// place while hooked, and the shelf must outlive the user.
FloppyShelf::FloppyShelf(std::string folder) : folder_(std::move(folder)) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  Eject();
  kv::SetFreeSpaceHook([this]() -> int64_t { return inDrive_ < 0 ? -1 : Free(inDrive_); });
  // An empty drive: a folder that does not exist, so nothing opens.
  kv::SetDriveAHook([this] { return inDrive_ < 0 ? JoinPath(folder_, "(no floppy in drive)") : Folder(inDrive_); });
}

FloppyShelf::~FloppyShelf() {
  // The hooks hold this object's address and would be left dangling if they outlived it.
  kv::SetFreeSpaceHook(nullptr);
  kv::SetDriveAHook(nullptr);
}

int FloppyShelf::Add(const std::string& name, int64_t capacity) {
  std::error_code ec;
  // A folder that already exists is taken as it is, files included. The number returned is the
  // floppy's index, which stays valid because floppies are only ever appended.
  fs::create_directories(JoinPath(folder_, name), ec);
  floppies_.push_back(Floppy{name, capacity});
  return Count() - 1;
}

int FloppyShelf::AddBlank(int64_t capacity) {
  for (int n = 1;; ++n) {
    std::string name = "disk-" + std::to_string(n);
    // The disk is checked as well as the shelf, so a folder left from before is not passed off as
    // blank. With disk-1 on the shelf and a stray folder disk-2, the new floppy is disk-3.
    if (Find(name) < 0 && !FileExists(JoinPath(folder_, name))) return Add(name, capacity);
  }
}

// The index is not checked here; a negative one means an empty drive to both hooks.
void FloppyShelf::Insert(int floppy) { inDrive_ = floppy; }

void FloppyShelf::Eject() { inDrive_ = -1; }

std::string FloppyShelf::Folder(int floppy) const {
  return JoinPath(folder_, floppies_[static_cast<size_t>(floppy)].name);
}

std::string FloppyShelf::PathOn(int floppy, const std::string& file) const { return JoinPath(Folder(floppy), file); }

// Adds up plain file sizes in all subfolders, with no rounding to clusters and nothing for the
// folders themselves. A folder that cannot be opened counts as 0.
int64_t FloppyShelf::Used(int floppy) const {
  int64_t used = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(Folder(floppy), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) used += static_cast<int64_t>(it->file_size(ec));
  }
  return used;
}

std::vector<std::string> FloppyShelf::Files(int floppy) const {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(Folder(floppy), ec), end; !ec && it != end; it.increment(ec)) {
    // Only files at the top level are listed, so a name taken by Block does not appear.
    if (it->is_regular_file(ec)) names.push_back(it->path().filename().string());
  }
  // Directory iteration has no defined order; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

int FloppyShelf::Find(const std::string& name) const {
  for (int i = 0; i < Count(); ++i)
    if (floppies_[static_cast<size_t>(i)].name == name) return i;
  return -1;
}

static bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // The casts matter: tolower is undefined for a negative char other than EOF.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Gives the lowest-numbered floppy with such a file at its top level, ignoring case as file names
// on a floppy do.
int FloppyShelf::Holding(const std::string& file) const {
  for (int i = 0; i < Count(); ++i)
    for (const std::string& f : Files(i))
      if (SameNoCase(f, file)) return i;
  return -1;
}

void FloppyShelf::Block(int floppy, const std::string& file) {
  std::error_code ec;
  // A folder under the file's name keeps a file of that name from being created, which simulates a
  // write that fails.
  fs::create_directories(PathOn(floppy, file), ec);
}

void FloppyShelf::Unblock(int floppy, const std::string& file) {
  std::error_code ec;
  // Removes whatever has that name, a real file as well as the blocking folder with its contents.
  fs::remove_all(PathOn(floppy, file), ec);
}

ScriptedUser::ScriptedUser(FloppyShelf& shelf, int64_t capacity) : blankCapacity(capacity), shelf_(shelf) {
  kv::SetMessageBoxHook([this](const kv::MessageBoxCall& call) { return Answer(call); });
}

ScriptedUser::~ScriptedUser() { kv::SetMessageBoxHook(nullptr); }

void ScriptedUser::At(int boxNumber, int answer, std::function<void()> action) {
  // Boxes are numbered from 1 in the order they are shown. A second entry for the same number
  // replaces the first.
  script_[boxNumber] = {answer, std::move(action)};
}

std::vector<std::string> ScriptedUser::Texts() const {
  std::vector<std::string> texts;
  for (const BoxRecord& b : boxes_) texts.push_back(b.text);
  return texts;
}

const char* ScriptedUser::AnswerName(int answer) {
  switch (answer) {
    case kv::kIdOk:
      return "OK";
    case kv::kIdCancel:
      return "Cancel";
    case kv::kIdYes:
      return "Yes";
    case kv::kIdNo:
      return "No";
    default:
      return "?";
  }
}

int ScriptedUser::Answer(const kv::MessageBoxCall& call) {
  int number = static_cast<int>(boxes_.size()) + 1;
  int answer;
  auto it = script_.find(number);
  if (it != script_.end()) {
    // The action runs before the box is recorded and before the reply, so it can change the floppy
    // just as a user would before clicking. A scripted box skips Careful altogether: nothing is
    // inserted unless the action does it.
    if (it->second.second) it->second.second();
    answer = it->second.first;
  } else if (number > 10000) {
    answer = kv::kIdCancel;  // a flow that never ends: give up rather than hang the test
  } else {
    answer = Careful(call);
  }
  boxes_.push_back(BoxRecord{call.caption, call.text, call.icon, call.buttons, answer});
  // The box is already in the record when onBox runs, so Texts() includes it.
  if (onBox) onBox(boxes_.back());
  return answer;
}

int ScriptedUser::Careful(const kv::MessageBoxCall& call) {
  const std::string& text = call.text;
  size_t at;
  // Whatever follows the prompt is taken as the path of the wanted piece, up to the end of the
  // text.
  if ((at = text.find(texts::kInsertDiskHoldingPrompt)) != std::string::npos) {
    std::string piece = text.substr(at + std::strlen(texts::kInsertDiskHoldingPrompt));
    int chosen = pieceFloppy ? pieceFloppy(piece) : -1;
    // A negative result from pieceFloppy is no refusal; the search below then decides.
    if (chosen >= 0) {
      shelf_.Insert(chosen);
      return kv::kIdOk;
    }
    // "a:\dossier\x.gz.2": the floppy that has that file in that folder,
    // else any floppy with a file of that name.
    std::string relative = piece.size() > 3 && piece[1] == ':' ? piece.substr(3) : piece;
    for (char& ch : relative)
      if (ch == '\\') ch = '/';
    int floppy = -1;
    for (int f = 0; f < shelf_.Count() && floppy < 0; ++f)
      if (FileExists(shelf_.PathOn(f, relative)) && !fs::is_directory(shelf_.PathOn(f, relative))) floppy = f;
    size_t cut = piece.find_last_of("\\/:");
    // The fallback looks for the bare name, "x.gz.2" in the example above.
    if (floppy < 0) floppy = shelf_.Holding(cut == std::string::npos ? piece : piece.substr(cut + 1));
    if (floppy < 0) return kv::kIdCancel;
    shelf_.Insert(floppy);
    return kv::kIdOk;
  }
  if ((at = text.find(texts::kInsertDiskPrompt)) != std::string::npos) {
    // The text ahead of the prompt tells why a disk is wanted; it must match the replacement
    // message exactly to count.
    std::string reason = text.substr(0, at);
    if (reason == texts::kReplaceBlankFloppy && replacementFloppy >= 0) {
      shelf_.Insert(replacementFloppy);
      return kv::kIdOk;
    }
    int64_t capacity = blankCapacity;
    // Each request for a blank uses up one queued capacity, and blankCapacity serves once the
    // queue is empty. With 100 and 200 queued, the third blank gets blankCapacity.
    if (!nextBlanks.empty()) {
      capacity = nextBlanks.front();
      nextBlanks.pop_front();
    }
    int floppy = makeBlank ? makeBlank(capacity) : shelf_.AddBlank(capacity);
    if (floppy < 0) return kv::kIdCancel;
    // blanks_ keeps the blanks in the order they were handed over; a replacement floppy inserted
    // above is not among them.
    blanks_.push_back(floppy);
    shelf_.Insert(floppy);
    return kv::kIdOk;
  }
  if (text == texts::kReplaceFirstQuestion) return replaceFirst;
  if (call.caption == texts::kLostFloppyCaption) return lostFloppy;
  if (call.caption == texts::kRecoveryQuestionCaption) return hasRecovery;
  if (text == texts::kReplaceInsertPrevious) {
    if (precedingFloppy < 0) return kv::kIdCancel;
    shelf_.Insert(precedingFloppy);
    return kv::kIdOk;
  }
  if (call.buttons == kv::kMbOk || text == texts::kNoFileFound) return kv::kIdOk;
  // An unknown question gets Cancel, whatever buttons it has, so an unforeseen box is never agreed
  // to.
  return kv::kIdCancel;
}

}  // namespace sim
