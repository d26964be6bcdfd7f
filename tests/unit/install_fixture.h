// Shared pieces of the installer tests: a temporary folder, the two sinks
// bound to line lists, and install.ini written from sections.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "install/reports.h"
#include "texts/install.h"
#include "util/strings.h"

namespace installtest {

using namespace console;
using namespace install;

namespace fs = std::filesystem;

// Bytes of one section: the count, then each line and its line feed.
inline std::string Section(const std::vector<std::string>& lines, int32_t count = -1) {
  if (count < 0) count = static_cast<int32_t>(lines.size());
  std::string out;
  uint32_t n = static_cast<uint32_t>(count);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// A text of texts/install.def without the line feed that ends it, as its memo line reads.
inline std::string WithoutLineFeed(std::string line) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

// A text with one "%s" filled with `name`, for a test that picks its text at run time.
inline std::string WithName(const char* text, const std::string& name) {
  std::string line = text;
  size_t at = line.find("%s");
  if (at != std::string::npos) line.replace(at, 2, name);
  return line;
}

// A text of texts/install.def formatted with its arguments (C strings and numbers), as its memo line reads;
// a macro, so that each call's arguments are checked against its text as the program's own calls are.
#define ReportLine(...) installtest::WithoutLineFeed(console::FormatText(__VA_ARGS__))

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A fresh folder under the system's temporary folder, removed afterwards;
// ConsoleOut and ConsoleEnglish write into `french_` and `english_`.
class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("kvinst" + std::to_string(rd() % 100000000u));
    fs::create_directories(root_);
    saved_ = fs::current_path();
    ConsoleOut.Bind(&french_);
    ConsoleEnglish.Bind(&english_);
  }
  void TearDown() override {
    ConsoleOut.Bind(nullptr);
    ConsoleEnglish.Bind(nullptr);
    fs::current_path(saved_);
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  // The path as the program's 8-bit text.
  std::string P(const fs::path& p) const { return p.string(); }
  fs::path root_;
  fs::path saved_;
  TStringList french_, english_;
};

}  // namespace installtest
