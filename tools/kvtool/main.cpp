// kvtool: dispatches to the registered commands, with ConsoleOut shown on standard output.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "texts/kvtool.h"
#include "tools/kvtool/charset.h"
#include "tools/kvtool/kvtool.h"
#include "tools/kvtool/progress_line.h"
#include "tools/kvtool/workfolder.h"

using namespace console;

namespace kvtool {

namespace {

std::vector<CommandEntry>& Commands() {
  static std::vector<CommandEntry> commands;
  return commands;
}

Charset g_charset = Charset::Cp1252;
ProgressLine* g_progress = nullptr;  // the progress line, when standard error is a terminal

// The memo of the console on standard output. Text is printed as the console
// writes it, so that a message box's line comes after the text that led to
// it. Only the last line is kept.
class StdoutLines : public TStrings {
 public:
  int Count() const override { return printed_ + (hasLast_ ? 1 : 0); }
  std::string Get(int index) const override { return index == printed_ && hasLast_ ? last_ : std::string(); }
  void Put(int index, const std::string& s) override {
    if (index != printed_ || !hasLast_) return;
    last_ = s;
    Show();
  }
  void Insert(int index, const std::string& s) override {
    if (index != Count()) return;  // the console only appends
    EndLast();
    last_ = s;
    hasLast_ = true;
    shown_ = 0;
    lineStart_ = 0;
    Show();
  }
  void Delete(int index) override {
    if (index == printed_ && hasLast_) hasLast_ = false;
  }
  void Clear() override { hasLast_ = false; }

  // Ends the last line on the output.
  void EndLast() {
    if (!hasLast_) return;
    Show();
    if (shown_ > lineStart_ || lineStart_ == 0) Write("\n");
    hasLast_ = false;
    ++printed_;
  }

  // A line of its own, after the text of the open line printed so far; the
  // rest of the open line follows on a line of its own.
  void OwnLine(const std::string& line) {
    if (hasLast_ && shown_ > lineStart_) {
      Write("\n");
      lineStart_ = shown_;
    }
    Write(line);
    Write("\n");
  }

 private:
  // Prints what the open line has gained since it was last printed.
  void Show() {
    if (last_.size() > shown_) Write(last_.substr(shown_));
    if (last_.size() > shown_) shown_ = last_.size();
  }
  static void Write(const std::string& text) {
    if (g_progress) g_progress->Hide();
    std::string out = ForTerminal(text);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }

  int printed_ = 0;
  bool hasLast_ = false;
  size_t shown_ = 0;      // bytes of the open line already printed
  size_t lineStart_ = 0;  // where the open line's output line began (0, or after a line of its own)
  std::string last_;
};

StdoutLines* g_lines = nullptr;

bool IsHelp(const std::string& word) { return word == "--help" || word == "-h"; }

}  // namespace

KvRegister::KvRegister(CommandEntry entry) { Commands().push_back(entry); }

std::string UsageText() {
  std::string text = texts::kKvtoolUsageHead;
  for (const CommandEntry& c : Commands()) {
    text += "  kvtool ";
    text += c.usage;
    text += "\n";
    text += c.help;
  }
  text += texts::kKvtoolUsageTail;
  return ForTerminal(text);  // the commands' texts are the program's own bytes
}

int Usage(const char* usage, const std::string& what) {
  if (!what.empty()) std::fprintf(stderr, "kvtool: %s\n", what.c_str());
  std::fprintf(stderr, texts::kKvtoolUsageLine, usage, UsageText().c_str());
  return kExitUsage;
}

std::string ForTerminal(const std::string& text) { return g_charset == Charset::Utf8 ? ProgramTextToUtf8(text) : text; }

void PrintOwnLine(const std::string& line) {
  if (g_lines) {
    g_lines->OwnLine(line);
  } else {
    std::string out = ForTerminal(line) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }
}

}  // namespace kvtool

int main(int argc, char** argv) {
  using namespace kvtool;
  g_charset = SystemCharset();
  // --charset is taken wherever it stands; the other words go to the command.
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i], value;
    bool isCharset = false;
    if (a == "--charset") {
      isCharset = true;
      if (i + 1 < argc) value = argv[++i];
    } else if (a.compare(0, 10, "--charset=") == 0) {
      isCharset = true;
      value = a.substr(10);
    }
    if (!isCharset) {
      words.push_back(a);
      continue;
    }
    if (value == "utf-8" || value == "UTF-8" || value == "utf8") {
      g_charset = Charset::Utf8;
    } else if (value == "cp1252" || value == "CP1252" || value == "windows-1252") {
      g_charset = Charset::Cp1252;
    } else {
      std::fprintf(stderr, texts::kKvtoolCharsetWanted, UsageText().c_str());
      return kExitUsage;
    }
  }
  if (words.empty()) {
    std::fprintf(stderr, texts::kKvtoolNoCommand, UsageText().c_str());
    return kExitUsage;
  }
  if (IsHelp(words[0]) || words[0] == "help") {
    std::fputs(UsageText().c_str(), stdout);
    return kExitOk;
  }
  for (const CommandEntry& c : Commands()) {
    if (words[0] != c.name) continue;
    // "kvtool COMMAND --help": that command's synopsis and help.
    for (size_t i = 1; i < words.size(); ++i) {
      if (!IsHelp(words[i])) continue;
      std::string help = console::FormatText(texts::kKvtoolCommandUsage, c.usage, c.help);
      std::fputs(ForTerminal(help).c_str(), stdout);
      return kExitOk;
    }
    std::string problem;
    if (!UseWorkFolder(problem)) {
      std::fprintf(stderr, "kvtool: %s\n", problem.c_str());
      return kExitFailed;
    }
    StdoutLines lines;
    g_lines = &lines;
    ConsoleOut.Bind(&lines);
    ProgressLine progress;
    if (StderrIsTerminal()) {
      ProgressOut.Bind(&progress);
      g_progress = &progress;
    }
    std::vector<std::string> args(words.begin() + 1, words.end());
    int status = c.run(args);
    progress.ClearProgress();
    ProgressOut.Bind(nullptr);
    g_progress = nullptr;
    lines.EndLast();
    ConsoleOut.Bind(nullptr);
    g_lines = nullptr;
    return status;
  }
  std::fprintf(stderr, texts::kKvtoolUnknownCommand, words[0].c_str(), UsageText().c_str());
  return kExitUsage;
}
