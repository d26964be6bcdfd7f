// kvtool write / read / replace: the floppy flows on a shelf of simulated floppies, boxes answered by a careful user.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "console/console.h"
#include "floppyimg/provider.h"
#include "platform/drivea.h"
#include "platform/environment.h"
#include "platform/msgbox.h"
#include "sim/files.h"
#include "sim/floppy.h"
#include "span/dispatch.h"
#include "span/limits.h"
#include "span/names.h"
#include "span/options.h"
#include "span/recovery_span.h"
#include "span/verify.h"
#include "span/workarchive.h"
#include "texts/kvtool.h"
#include "texts/read.h"
#include "tools/kvtool/kvtool.h"
#include "util/strings.h"

using namespace console;
using namespace span;

namespace fs = std::filesystem;

namespace {

// A 1.44 MB floppy.
constexpr long long kDefaultCapacity = 1474560;

struct Options {
  std::string shelf, dest, source, images;
  floppyimg::Format format = floppyimg::Format::k1440;
  long long capacity = -1;  // -1: not given
  int disk = -1;
  int recovery = -1;  // -1: not given
  bool keep = false, noReadBack = false;
  std::vector<std::string> files;
  std::vector<std::string> given;  // the options named, in their order
  std::string problem;             // what Parse found wrong
};

// The word of the usage that stands for an option's value.
const char* ValueName(const std::string& option) {
  if (option == "--shelf" || option == "--images") return "DIR";
  if (option == "--format") return "KB";
  if (option == "--dest") return "FOLDER";
  if (option == "--source") return "FILE";
  if (option == "--capacity") return "BYTES";
  return "N";
}

// What an option's value must be.
const char* ValueOf(const std::string& option) {
  if (option == "--shelf" || option == "--dest" || option == "--images") return texts::kKvtoolValueFolder;
  if (option == "--format") return texts::kKvtoolValueFormat;
  if (option == "--source") return texts::kKvtoolValueFile;
  if (option == "--capacity") return texts::kKvtoolValueBytes;
  return texts::kKvtoolValueFloppyNumber;
}

bool Wrong(Options& o, const std::string& problem) {
  o.problem = problem;
  return false;
}

bool ParseNumber(const std::string& text, long long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return end && *end == '\0' && value >= 0;
}

// Reads the options and files; false, with what is wrong in o.problem, on a
// call that cannot be read.
bool Parse(const std::vector<std::string>& args, Options& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    long long n = 0;
    if (a == "--shelf" || a == "--dest" || a == "--source" || a == "--capacity" || a == "--disk" || a == "--images" ||
        a == "--format") {
      o.given.push_back(a);
      if (!hasValue || args[i + 1].empty())
        return Wrong(o, console::FormatText(texts::kKvtoolOptionNeedsValue, a.c_str(), ValueOf(a)));
    }
    if (a == "--shelf" && hasValue) {
      o.shelf = args[++i];
    } else if (a == "--images" && hasValue) {
      o.images = args[++i];
      o.given.push_back("--shelf");  // in its place
    } else if (a == "--format" && hasValue) {
      if (!ParseNumber(args[++i], n) || !floppyimg::FormatFromKilobytes(static_cast<int>(n), &o.format))
        return Wrong(o, console::FormatText(texts::kKvtoolOptionNeedsValue, a.c_str(), ValueOf(a)));
    } else if (a == "--dest" && hasValue) {
      o.dest = args[++i];
    } else if (a == "--source" && hasValue) {
      std::error_code ec;
      fs::path p = fs::absolute(args[++i], ec);
      o.source = ec ? args[i] : p.string();
    } else if (a == "--capacity" && hasValue) {
      if (!ParseNumber(args[++i], o.capacity))
        return Wrong(o, console::FormatText(texts::kKvtoolOptionNeedsValue, a.c_str(), ValueOf(a)));
    } else if (a == "--disk" && hasValue) {
      if (!ParseNumber(args[++i], n) || n < 1 || n > 1000000)
        return Wrong(o, console::FormatText(texts::kKvtoolOptionNeedsValue, a.c_str(), ValueOf(a)));
      o.disk = static_cast<int>(n);
    } else if (a == "--recovery" && hasValue) {
      if (!ParseNumber(args[++i], n) || n > kMaxRecoveryFloppies) return false;
      o.recovery = static_cast<int>(n);
    } else if (a == "--keep") {
      o.given.push_back(a);
      o.keep = true;
    } else if (a == "--no-readback") {
      o.given.push_back(a);
      o.noReadBack = true;
    } else if (a.rfind("--", 0) == 0) {
      return Wrong(o, console::FormatText(texts::kKvtoolUnknownOption, a.c_str()));
    } else {
      // Absolute, so that a relative name such as "archive.txt" is not taken
      // for a file of drive A: (whose paths begin with "a").
      std::error_code ec;
      fs::path p = fs::absolute(a, ec);
      o.files.push_back(ec ? a : p.string());
    }
  }
  return true;
}

// What is wrong with a call of `command` that Parse read (empty when
// nothing): an option it needs and lacks, one it does not take, or a wrong
// count of files (`files`: how many it takes, -1 for one or more).
std::string Misuse(const Options& o, const char* command, std::initializer_list<const char*> needed,
                   std::initializer_list<const char*> refused, int files) {
  auto given = [&](const char* option) { return std::find(o.given.begin(), o.given.end(), option) != o.given.end(); };
  for (const char* option : needed)
    if (!given(option))
      return console::FormatText(texts::kKvtoolCommandNeedsOption, command, option, ValueName(option));
  for (const char* option : refused)
    if (given(option)) return console::FormatText(texts::kKvtoolCommandRefusesOption, command, option);
  if (!o.images.empty() && std::count(o.given.begin(), o.given.end(), "--shelf") > 1)
    return console::FormatText(texts::kKvtoolShelfOrImages, command);
  if (o.images.empty() && given("--format")) return console::FormatText(texts::kKvtoolFormatWithImagesOnly, command);
  if (!o.images.empty() && (given("--capacity") || given("--keep")))
    return console::FormatText(texts::kKvtoolNoCapacityWithImages, command);
  if (files < 0 && o.files.empty()) return console::FormatText(texts::kKvtoolNeedsAFile, command);
  if (files == 0 && !o.files.empty()) return console::FormatText(texts::kKvtoolTakesNoFile, command);
  if (files > 0 && o.files.size() != static_cast<size_t>(files))
    return console::FormatText(texts::kKvtoolTakesOneFile, command);
  return std::string();
}

// The console memo on standard output, with a copy of the lines kept to
// tell whether the flow ended with its "ok".
class TeeLines : public TStrings {
 public:
  explicit TeeLines(TStrings* out) : out_(out) {}
  int Count() const override { return static_cast<int>(lines_.size()); }
  std::string Get(int index) const override { return lines_[static_cast<size_t>(index)]; }
  void Put(int index, const std::string& s) override {
    lines_[static_cast<size_t>(index)] = s;
    if (out_) out_->Put(out_->Count() - Count() + index, s);
  }
  void Insert(int index, const std::string& s) override {
    lines_.insert(lines_.begin() + index, s);
    if (out_) out_->Insert(out_->Count(), s);
  }
  void Delete(int index) override {
    lines_.erase(lines_.begin() + index);
    if (out_ && out_->Count() > 0) out_->Delete(out_->Count() - 1);
  }
  void Clear() override { lines_.clear(); }
  // True when every one of the `count` lines printed ended in "ok".
  bool EachEndedWithOk(size_t count) const {
    if (ConsoleOut.LineOpen() || lines_.size() != count) return false;
    for (const std::string& line : lines_)
      if (line.size() < 2 || line.compare(line.size() - 2, 2, "ok") != 0) return false;
    return true;
  }
  // True when at least one line was printed and every one ended in "ok".
  bool AllEndedWithOk() const { return !lines_.empty() && EachEndedWithOk(lines_.size()); }
  bool EndedWithOk() const {
    if (lines_.empty() || ConsoleOut.LineOpen()) return false;
    const std::string& last = lines_.back();
    return last.size() >= 2 && last.compare(last.size() - 2, 2, "ok") == 0;
  }

 private:
  TStrings* out_;
  std::vector<std::string> lines_;
};

// Runs one flow with the console teed; true when it ended with "ok", or,
// with `files` above 0, when each of that many lines (one per file) did.
// With `files` at kEveryLine, when every line printed did.
constexpr size_t kEveryLine = static_cast<size_t>(-1);
template <typename Flow>
bool RunFlow(Flow flow, size_t files = 0) {
  TStrings* out = ConsoleOut.Memo();
  TeeLines tee(out);
  ConsoleOut.Bind(&tee);
  flow();
  ConsoleOut.Bind(out);
  if (files == kEveryLine) return tee.AllEndedWithOk();
  return files > 0 ? tee.EachEndedWithOk(files) : tee.EndedWithOk();
}

// The capacity given, or a 1.44 MB floppy; false (after saying why) for a
// floppy too small to take a piece, which would ask for blank floppies
// without end.
bool CapacityOf(Options& o) {
  if (o.capacity < 0) o.capacity = kDefaultCapacity;
  if (o.capacity >= kMinPieceRoom) return true;
  std::fprintf(stderr, texts::kKvtoolCapacityTooSmall, o.capacity, static_cast<long long>(kMinPieceRoom));
  return false;
}

void PrintBoxes(sim::ScriptedUser& user) {
  user.onBox = [](const sim::BoxRecord& b) {
    kvtool::PrintOwnLine("BOX " + b.caption + " | " + b.text + " -> " + sim::ScriptedUser::AnswerName(b.answer));
  };
}

// The work archive in this system's temporary folder when neither TEMP nor
// TMP says where it goes.
std::string WorkArchive() {
  std::string value;
  if (!(kv::GetEnvironment("TEMP", value) && !value.empty()) && !(kv::GetEnvironment("TMP", value) && !value.empty())) {
    std::error_code ec;
    sim::SetEnv("TEMP", fs::temp_directory_path(ec).string());
  }
  return WorkArchivePath();
}

// A floppy folder made blank: its plain files are removed.
int BlankFloppy(sim::FloppyShelf& shelf, const std::string& name, int64_t capacity) {
  int floppy = shelf.Add(name, capacity);
  std::error_code ec;
  for (fs::directory_iterator it(shelf.Folder(floppy), ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) fs::remove(it->path(), ec);
  return floppy;
}

// Puts every DIR/disk-N folder on the shelf, in the order of N.
void LoadShelf(sim::FloppyShelf& shelf, const std::string& dir) {
  std::vector<int> numbers;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    long long n = 0;
    if (it->is_directory(ec) && name.rfind("disk-", 0) == 0 && ParseNumber(name.substr(5), n) && n > 0 && n < 1000000)
      numbers.push_back(static_cast<int>(n));
  }
  std::sort(numbers.begin(), numbers.end());
  for (int n : numbers) {
    int f = shelf.Add("disk-" + std::to_string(n), 0);
    shelf.SetCapacity(f, shelf.Used(f));  // full: nothing more goes on it
  }
}

// Runs `work` on the set kept in DIR, floppy disk-1 in drive A: and a user
// who never has a blank floppy to give (reading and checking need none).
template <typename Work>
auto OnSetInDrive(const std::string& dir, Work work) {
  sim::FloppyShelf shelf(dir);
  LoadShelf(shelf, dir);
  sim::ScriptedUser user(shelf, 0);
  user.makeBlank = [](int64_t) { return -1; };
  // A floppy that is not on the shelf is lost; whether the set has
  // recovery floppies, the shelf tells when they are asked for.
  user.lostFloppy = kv::kIdYes;
  user.hasRecovery = kv::kIdYes;
  PrintBoxes(user);
  int first = shelf.Find("disk-1");
  // disk-1 lost: a recovery floppy of the shelf's sets starts the read.
  for (int f = 0; f < shelf.Count() && first < 0; ++f)
    for (const std::string& name : shelf.Files(f))
      if (!SetOfRecoveryFile("a:\\" + name).empty()) first = f;
  if (first >= 0) shelf.Insert(first);
  return work();
}

// With --images DIR: drive A: is that folder of floppy images while `flow`
// runs, and a user answers the replacement's questions (floppy `disk`, whose
// preceding floppy is put in when asked for) and cancels any other prompt,
// which only a failure shows. The result of `flow`.
template <typename Flow>
bool OnImages(const Options& o, Flow flow) {
  std::error_code ec;
  fs::create_directories(o.images, ec);  // as a shelf's folder is made
  auto images = std::make_shared<floppyimg::ImageFolderProvider>(o.images, o.format);
  kv::SetDriveAProvider(images);
  const std::string setName = o.files.empty() ? std::string() : floppyimg::SetNameOf(FileNameOf(o.files[0]));
  kv::SetMessageBoxHook([&](const kv::MessageBoxCall& call) {
    int answer = kv::kIdCancel;
    if (call.text == texts::kReplaceFirstQuestion) {
      answer = o.disk == 1 ? kv::kIdYes : kv::kIdNo;
    } else if (call.text == texts::kReplaceInsertPrevious) {
      if (images->Insert(setName, o.disk - 1)) answer = kv::kIdOk;
    } else if (call.buttons == kv::kMbOk) {
      answer = kv::kIdOk;
    }
    kvtool::PrintOwnLine("BOX " + call.caption + " | " + call.text + " -> " + sim::ScriptedUser::AnswerName(answer));
    return answer;
  });
  bool ok = flow();
  kv::SetMessageBoxHook(nullptr);
  kv::SetDriveAProvider(nullptr);
  return ok;
}

int Write(const std::vector<std::string>& args) {
  Options o;
  if (!Parse(args, o)) return kvtool::Usage(texts::kKvtoolWriteUsage, o.problem);
  std::string misuse = Misuse(o, "write", {"--shelf"}, {"--dest", "--disk", "--source"}, -1);
  if (!misuse.empty()) return kvtool::Usage(texts::kKvtoolWriteUsage, misuse);
  if (!CapacityOf(o)) return kvtool::Usage(texts::kKvtoolWriteUsage);
  std::string work = WorkArchive();
  SetReadBackAfterWrite(!o.noReadBack);
  SetRecoveryFloppies(o.recovery < 0 ? 0 : o.recovery);
  auto flow = [&] {
    return RunFlow(
        [&] {
          TStringList files;
          for (const std::string& f : o.files) files.Add(f);
          FilesDropped(files, false, "", work.c_str());
        },
        o.files.size());
  };
  if (!o.images.empty()) return OnImages(o, flow) ? kvtool::kExitOk : kvtool::kExitFailed;
  sim::FloppyShelf shelf(o.shelf);
  sim::ScriptedUser user(shelf, o.capacity);
  PrintBoxes(user);
  // Each prompt puts in the next floppy of the shelf: blank, or with --keep
  // as it is, with the files it holds.
  int nextDisk = 1;
  user.makeBlank = [&](int64_t capacity) {
    std::string name = "disk-" + std::to_string(nextDisk++);
    return o.keep ? shelf.Add(name, capacity) : BlankFloppy(shelf, name, capacity);
  };
  shelf.Insert(user.makeBlank(o.capacity));
  bool ok = flow();
  return ok ? kvtool::kExitOk : kvtool::kExitFailed;
}

int Read(const std::vector<std::string>& args) {
  Options o;
  if (!Parse(args, o)) return kvtool::Usage(texts::kKvtoolReadUsage, o.problem);
  std::string misuse =
      Misuse(o, "read", {"--shelf", "--dest"}, {"--capacity", "--disk", "--source", "--keep", "--no-readback"}, 0);
  if (!misuse.empty()) return kvtool::Usage(texts::kKvtoolReadUsage, misuse);
  // A destination that does not exist is made, as a user answering OK to
  // the window's offer would.
  std::error_code made;
  fs::create_directories(o.dest, made);
  std::string work = WorkArchive();
  // Every file of the read must end in "ok", not only the last one.
  auto flow = [&] {
    return RunFlow(
        [&] {
          TStringList files;
          LireKelvaneClick(files, false, o.dest.c_str(), work.c_str());
        },
        kEveryLine);
  };
  bool ok = o.images.empty() ? OnSetInDrive(o.shelf, flow) : OnImages(o, flow);
  return ok ? 0 : 1;
}

int Replace(const std::vector<std::string>& args) {
  Options o;
  if (!Parse(args, o)) return kvtool::Usage(texts::kKvtoolReplaceUsage, o.problem);
  std::string misuse = Misuse(o, "replace", {"--shelf", "--disk"}, {"--dest", "--source", "--keep"}, 1);
  if (!misuse.empty()) return kvtool::Usage(texts::kKvtoolReplaceUsage, misuse);
  if (!CapacityOf(o)) return kvtool::Usage(texts::kKvtoolReplaceUsage);
  SetReadBackAfterWrite(!o.noReadBack);
  std::string work = WorkArchive();
  if (!o.images.empty()) {
    // The floppy's image is replaced only when its new piece is written.
    bool ok = OnImages(o, [&] {
      return RunFlow([&] {
        TStringList files;
        files.Add(o.files[0]);
        FilesDropped(files, true, "", work.c_str());
      });
    });
    return ok ? 0 : 1;
  }
  std::string lostName = "disk-" + std::to_string(o.disk);
  std::string freshName = lostName + ".new";
  bool ok = false;
  {
    sim::FloppyShelf shelf(o.shelf);
    LoadShelf(shelf, o.shelf);
    sim::ScriptedUser user(shelf, o.capacity);
    user.makeBlank = [](int64_t) { return -1; };  // one replacement floppy only
    PrintBoxes(user);
    user.replaceFirst = o.disk == 1 ? kv::kIdYes : kv::kIdNo;
    user.precedingFloppy = o.disk == 1 ? -1 : shelf.Find("disk-" + std::to_string(o.disk - 1));
    user.replacementFloppy = BlankFloppy(shelf, freshName, o.capacity);
    ok = RunFlow([&] {
      TStringList files;
      files.Add(o.files[0]);
      FilesDropped(files, true, "", work.c_str());
    });
  }
  std::error_code ec;
  fs::path fresh = fs::path(o.shelf) / freshName, lost = fs::path(o.shelf) / lostName;
  if (ok) {
    fs::remove_all(lost, ec);
    fs::rename(fresh, lost, ec);
    if (ec) {
      std::fprintf(stderr, texts::kKvtoolCannotPutInPlace, fresh.string().c_str(), lost.string().c_str());
      return 1;
    }
  } else {
    fs::remove_all(fresh, ec);
  }
  return ok ? 0 : 1;
}

// Checks the set whose first floppy is DIR/disk-1, against the original
// file when one is given: 0 intact, 1 damaged.
int Verify(const std::vector<std::string>& args) {
  Options o;
  if (!Parse(args, o)) return kvtool::Usage(texts::kKvtoolVerifyUsage, o.problem);
  std::string misuse =
      Misuse(o, "verify", {"--shelf"}, {"--dest", "--capacity", "--disk", "--keep", "--no-readback"}, 0);
  if (!misuse.empty()) return kvtool::Usage(texts::kKvtoolVerifyUsage, misuse);
  std::string work = WorkArchive();
  auto flow = [&] { return VerifyDriveA(o.source.empty() ? nullptr : o.source.c_str(), work.c_str()); };
  int result = o.images.empty()                                    ? OnSetInDrive(o.shelf, flow)
               : OnImages(o, [&] { return flow() == kSetIntact; }) ? kSetIntact
                                                                   : kSetDamaged;
  return result == kSetIntact ? 0 : 1;
}

kvtool::KvRegister writeCommand({"write", texts::kKvtoolWriteUsage, texts::kKvtoolWriteHelp, Write});
kvtool::KvRegister readCommand({"read", texts::kKvtoolReadUsage, texts::kKvtoolReadHelp, Read});
kvtool::KvRegister replaceCommand({"replace", texts::kKvtoolReplaceUsage, texts::kKvtoolReplaceHelp, Replace});
kvtool::KvRegister verifyCommand({"verify", texts::kKvtoolVerifyUsage, texts::kKvtoolVerifyHelp, Verify});

}  // namespace
