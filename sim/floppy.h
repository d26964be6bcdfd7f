// A simulated floppy drive A: (a shelf of floppies, each a folder with a capacity) and a scripted user.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/msgbox.h"

namespace sim {

// Floppies are folders of one shelf folder. The one "in drive A:" is what
// the program sees as A:\, and the free space of drive A: is its capacity
// minus the bytes of the files on it. While a shelf exists it owns the
// drive-A and free-space hooks; an empty drive measures -1 and opens nothing.
class FloppyShelf {
 public:
  explicit FloppyShelf(std::string folder);
  ~FloppyShelf();
  FloppyShelf(const FloppyShelf&) = delete;
  FloppyShelf& operator=(const FloppyShelf&) = delete;

  // A floppy named `name` (folder shelf/name, made if missing, its content
  // kept); returns its number on the shelf.
  int Add(const std::string& name, int64_t capacity);
  // A new blank floppy named "disk-N" with the smallest N not yet used.
  int AddBlank(int64_t capacity);
  void Insert(int floppy);
  void Eject();
  int InDrive() const { return inDrive_; }
  int Count() const { return static_cast<int>(floppies_.size()); }

  const std::string& Name(int floppy) const { return floppies_[static_cast<size_t>(floppy)].name; }
  std::string Folder(int floppy) const;
  // Path of a file on a floppy.
  std::string PathOn(int floppy, const std::string& file) const;
  int64_t Capacity(int floppy) const { return floppies_[static_cast<size_t>(floppy)].capacity; }
  void SetCapacity(int floppy, int64_t capacity) { floppies_[static_cast<size_t>(floppy)].capacity = capacity; }
  int64_t Used(int floppy) const;
  int64_t Free(int floppy) const { return Capacity(floppy) - Used(floppy); }
  // Names of the plain files on a floppy, sorted.
  std::vector<std::string> Files(int floppy) const;
  // The floppy named `name`, or -1.
  int Find(const std::string& name) const;
  // The first floppy that holds a file of that name (without regard to
  // case, as the drive sees names), or -1.
  int Holding(const std::string& file) const;
  // Puts a folder of that name on the floppy, so that creating the file
  // fails (a damaged spot where the piece would go); Unblock removes it.
  void Block(int floppy, const std::string& file);
  void Unblock(int floppy, const std::string& file);

 private:
  struct Floppy {
    std::string name;
    int64_t capacity;
  };
  std::string folder_;
  std::vector<Floppy> floppies_;
  int inDrive_ = -1;
};

// One message box as the user saw it, and the answer given.
struct BoxRecord {
  std::string caption;
  std::string text;
  unsigned icon;
  unsigned buttons;
  int answer;
};

// Answers every message box the way a careful person would, unless the
// script says otherwise for a given box:
//  - "<reason> ,insérer la disquette N": inserts a new blank floppy (the
//    capacities in nextBlanks first, then blankCapacity) and presses OK; for
//    the replacement floppy, `replacementFloppy` when it is set;
//  - "<reason> ,insérer la disquette contenant a:\x": inserts the floppy
//    that `pieceFloppy` names, else the one that holds x, and presses OK,
//    or Cancel when no floppy holds it;
//  - "Voulez-vous remplacer la première ?": `replaceFirst`;
//  - the reader's questions on a lost floppy and on recovery floppies:
//    `lostFloppy` and `hasRecovery`;
//  - "Insérer la disquette précédante ...": inserts `precedingFloppy` and
//    presses OK (Cancel when it is not set);
//  - a box with the single button OK, and "Aucun fichier trouvé": OK;
//  - anything else: Cancel.
// While it exists it owns the message-box hook. Every box is recorded.
class ScriptedUser {
 public:
  ScriptedUser(FloppyShelf& shelf, int64_t blankCapacity);
  ~ScriptedUser();
  ScriptedUser(const ScriptedUser&) = delete;
  ScriptedUser& operator=(const ScriptedUser&) = delete;

  // The box with that number (from 1, counted over this user's life) gets
  // `answer`, after `action` has run (for instance: put another floppy in).
  void At(int boxNumber, int answer, std::function<void()> action = {});

  std::deque<int64_t> nextBlanks;
  int64_t blankCapacity;
  int replaceFirst = kv::kIdCancel;
  // The reader's questions: "... Cette disquette est-elle perdue ?" (caption
  // "Disquette perdue") and "... La série a-t-elle des disquettes de
  // secours ?" (caption "Disquettes de secours").
  int lostFloppy = kv::kIdNo;
  int hasRecovery = kv::kIdNo;
  int precedingFloppy = -1;
  int replacementFloppy = -1;
  // Makes the blank floppy the user puts in (default: shelf.AddBlank);
  // a negative result means there is none left and the user cancels.
  std::function<int(int64_t capacity)> makeBlank;
  // The floppy the user puts in when a piece is asked for by name ("a:\x.gz.2"):
  // a user who knows which floppy of the shelf holds the set's piece; a
  // negative result (or no function) falls back to the first floppy that
  // holds a file of that name.
  std::function<int(const std::string& piece)> pieceFloppy;
  // Called for every box after it was answered (kvtool prints it).
  std::function<void(const BoxRecord&)> onBox;

  const std::vector<BoxRecord>& Boxes() const { return boxes_; }
  std::vector<std::string> Texts() const;
  // Numbers of the floppies inserted by the user as new blanks, in order.
  const std::vector<int>& Blanks() const { return blanks_; }
  static const char* AnswerName(int answer);

 private:
  int Answer(const kv::MessageBoxCall& call);
  int Careful(const kv::MessageBoxCall& call);

  FloppyShelf& shelf_;
  std::map<int, std::pair<int, std::function<void()>>> script_;
  std::vector<BoxRecord> boxes_;
  std::vector<int> blanks_;
};

}  // namespace sim
