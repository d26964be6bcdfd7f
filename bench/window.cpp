// The real main window under Wine, driven line by line from standard input: the timed write and read of
// bench/window.sh.
//
//   bench_window.exe            then, on standard input, one command a line:
//     write SHELF FILE          FILE dropped on the window and written over blank floppies of
//                               1474560 bytes on the shelf folder SHELF (SHELF\disk-1 first)
//     read SHELF DEST           "Lire la disquette A:" with SHELF\disk-1 in the drive: the set
//                               is read from SHELF\disk-1, disk-2, ... and restored into DEST
//     replace SHELF FILE        "Remplacer une disquette" ticked, FILE dropped: floppy 2 of the set
//                               on SHELF written again on a blank (the user puts SHELF\disk-1 in
//                               as the preceding floppy); the blank is checked and removed after
//     write-bare SHELF FILE     the same flows in the same process, without the window: the
//     read-bare SHELF DEST      console into a plain line list, no progress shown (what the
//                               window itself costs is the difference)
//     quit
//
// Each command answers one line: "ok SECONDS FLOPPIES" when the flow ended with its "ok", else
// "failed SECONDS <the console's last line>". SECONDS runs from the drop (or the click) to the
// end of the flow; the floppy prompts are answered at once by a careful scripted user that puts
// the next floppy of the shelf in. The window is shown and paints as it does for a user; its
// work archive goes to the folder named by the environment variable KELVANE_BENCH_TEMP.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "app/kelvanedial.h"
#include "console/console.h"
#include "console/progress.h"
#include "sim/files.h"
#include "sim/floppy.h"
#include "span/dispatch.h"
#include "span/names.h"
#include "vcl/win32/forms.h"

using namespace console;
using namespace span;

namespace {

constexpr int64_t kFloppy = 1474560;

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

std::string LastLine() {
  TStrings& lines = *KelvaneForm->Sortie->Lines();
  return lines.Count() > 0 ? lines.Get(lines.Count() - 1) : std::string();
}

bool EndsWithOk(const std::string& line) { return line.size() >= 2 && line.compare(line.size() - 2, 2, "ok") == 0; }

void Answer(bool ok, double seconds, const std::string& more) {
  std::printf("%s %.4f %s\n", ok ? "ok" : "failed", seconds, more.c_str());
  std::fflush(stdout);
}

template <class Flow>
double Timed(Flow flow) {
  auto start = std::chrono::steady_clock::now();
  flow();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The flows without the window: the console into a plain list, no progress view.
struct Bare {
  TStringList lines;
  TStrings* memo = ConsoleOut.Memo();
  TProgressView* view = ProgressOut.View();
  Bare() {
    ConsoleOut.Bind(&lines);
    ProgressOut.Bind(nullptr);
  }
  ~Bare() {
    ConsoleOut.Bind(memo, [rich = KelvaneForm->Sortie->RichLines()](uint32_t c) { rich->SetTextColor(c); });
    ProgressOut.Bind(view);
  }
  std::string Last() const { return lines.Count() > 0 ? lines.Get(lines.Count() - 1) : std::string(); }
};

void Write(const std::string& shelfFolder, const std::string& file, bool bare) {
  sim::FloppyShelf shelf(shelfFolder);
  sim::ScriptedUser user(shelf, kFloppy);
  shelf.Insert(shelf.AddBlank(kFloppy));
  KelvaneForm->Sortie->Lines()->Clear();
  Pump();
  double seconds;
  std::string last;
  if (bare) {
    Bare without;
    TStringList files;
    files.Add(file);
    seconds = Timed([&] { FilesDropped(files, false, "", KelvaneForm->WorkArchive().c_str()); });
    last = without.Last();
  } else {
    seconds = Timed([&] { KelvaneForm->OpenFiles({file}); });
    last = LastLine();
  }
  Answer(EndsWithOk(last), seconds, EndsWithOk(last) ? std::to_string(shelf.Count()) : last);
}

void Read(const std::string& shelfFolder, const std::string& dest, bool bare) {
  sim::FloppyShelf shelf(shelfFolder);
  sim::ScriptedUser user(shelf, kFloppy);
  for (int n = 1; sim::FileExists(sim::JoinPath(shelfFolder, "disk-" + std::to_string(n))); ++n)
    shelf.Add("disk-" + std::to_string(n), kFloppy);
  if (shelf.Count() == 0) return Answer(false, 0, "no floppy on the shelf");
  shelf.Insert(0);
  sim::MakeDirs(dest);
  KelvaneForm->Emplacement->SetCaption(dest);
  KelvaneForm->Sortie->Lines()->Clear();
  Pump();
  double seconds;
  std::string last;
  if (bare) {
    Bare without;
    TStringList files;
    seconds = Timed([&] { LireKelvaneClick(files, false, dest.c_str(), KelvaneForm->WorkArchive().c_str()); });
    last = without.Last();
  } else {
    seconds = Timed([&] { KelvaneForm->LireKelvaneClick(KelvaneForm->LireKelvane); });
    last = LastLine();
  }
  Answer(EndsWithOk(last), seconds, EndsWithOk(last) ? std::to_string(shelf.Count()) : last);
}

// Floppy 2 of the set on the shelf replaced in replacement mode: the preceding floppy put in when
// asked, a blank for the new piece, which must be the set's own piece 2; the blank goes afterwards.
void Replace(const std::string& shelfFolder, const std::string& file) {
  sim::FloppyShelf shelf(shelfFolder);
  sim::ScriptedUser user(shelf, kFloppy);
  for (int n = 1; sim::FileExists(sim::JoinPath(shelfFolder, "disk-" + std::to_string(n))); ++n)
    shelf.Add("disk-" + std::to_string(n), kFloppy);
  if (shelf.Count() < 3) return Answer(false, 0, "no set of three floppies on the shelf");
  user.replaceFirst = kv::kIdNo;
  user.precedingFloppy = 0;
  KelvaneForm->ModeRemplacement->SetChecked(true);
  KelvaneForm->ModeRemplacementClick(KelvaneForm->ModeRemplacement);
  KelvaneForm->Sortie->Lines()->Clear();
  Pump();
  double seconds = Timed([&] { KelvaneForm->OpenFiles({file}); });
  std::string last = LastLine();
  KelvaneForm->ModeRemplacement->SetChecked(false);
  KelvaneForm->ModeRemplacementClick(KelvaneForm->ModeRemplacement);
  bool ok = EndsWithOk(last) && !user.Blanks().empty();
  if (ok) {
    const std::string name = FileNameOf(file) + ".gz.2";
    std::string rebuilt = sim::ReadBytes(shelf.PathOn(user.Blanks().back(), name));
    ok = !rebuilt.empty() && rebuilt == sim::ReadBytes(shelf.PathOn(1, name));
    if (!ok) last = "the new piece differs from the lost one";
  }
  std::error_code ec;
  for (int blank : user.Blanks()) std::filesystem::remove_all(shelf.Folder(blank), ec);
  Answer(ok, seconds, ok ? "1" : last);
}

}  // namespace

int main() {
  std::string temp;
  if (const char* t = std::getenv("KELVANE_BENCH_TEMP")) temp = t;
  if (!temp.empty()) {
    sim::SetEnv("TEMP", temp);
    sim::SetEnv("TMP", temp);
  }
  Application->Initialize();
  Application->SetTitle("Compression sur disquette");
  Application->CreateForm(KelvaneForm);
  KelvaneForm->Show();
  Pump();
  // The figures are the window's: without one (no display, no desktop) there is nothing to measure.
  if (!IsWindowVisible(KelvaneForm->Handle()) || !KelvaneForm->Sortie->Handle()) {
    std::printf("no window: the main window could not be made (no display or no desktop)\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string command, shelf, other;
    words >> command >> shelf;
    std::getline(words >> std::ws, other);
    if (command == "write" || command == "write-bare")
      Write(shelf, other, command == "write-bare");
    else if (command == "read" || command == "read-bare")
      Read(shelf, other, command == "read-bare");
    else if (command == "replace")
      Replace(shelf, other);
    else if (command == "quit")
      break;
    else
      Answer(false, 0, "unknown command");
    Pump();
  }
  Application->DestroyForms();
  return 0;
}
