// kvtool: dispatches to the registered commands, with ConsoleOut shown on standard output.
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "kvtool.h"

namespace kvtool {

static std::vector<CommandEntry>& Commands() {
  static std::vector<CommandEntry> commands;
  return commands;
}

KvRegister::KvRegister(CommandEntry entry) { Commands().push_back(entry); }

int Usage(const char* usage) {
  std::fprintf(stderr, "usage: kvtool %s\n", usage);
  return 2;
}

// The memo of the console on standard output: every line but the last is
// final and printed as soon as a line follows it; the last one is printed at
// the end. Only the last line is kept.
class StdoutLines : public TStrings {
 public:
  int Count() const override { return printed_ + (hasLast_ ? 1 : 0); }
  std::string Get(int index) const override { return index == printed_ && hasLast_ ? last_ : std::string(); }
  void Put(int index, const std::string& s) override {
    if (index == printed_ && hasLast_) last_ = s;
  }
  void Insert(int index, const std::string& s) override {
    if (index != Count()) return;  // the console only appends
    FlushLast();
    last_ = s;
    hasLast_ = true;
  }
  void Delete(int index) override {
    if (index == printed_ && hasLast_) hasLast_ = false;
  }
  void Clear() override { hasLast_ = false; }
  void FlushLast() {
    if (!hasLast_) return;
    std::fwrite(last_.data(), 1, last_.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    hasLast_ = false;
    ++printed_;
  }

 private:
  int printed_ = 0;
  bool hasLast_ = false;
  std::string last_;
};

}  // namespace kvtool

int main(int argc, char** argv) {
  using namespace kvtool;
  if (argc < 2) {
    std::fprintf(stderr, "usage: kvtool COMMAND ARGS...\n");
    for (const CommandEntry& c : Commands()) std::fprintf(stderr, "  kvtool %s\n", c.usage);
    return 2;
  }
  for (const CommandEntry& c : Commands()) {
    if (std::strcmp(c.name, argv[1]) != 0) continue;
    StdoutLines lines;
    ConsoleOut.Bind(&lines);
    std::vector<std::string> args(argv + 2, argv + argc);
    int status = c.run(args);
    lines.FlushLast();
    ConsoleOut.Bind(nullptr);
    return status;
  }
  std::fprintf(stderr, "kvtool: unknown command %s\n", argv[1]);
  return 2;
}
