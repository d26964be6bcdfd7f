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

// A text of texts/install.def formatted with `args` (C strings and numbers), as the program formats it.
template <class... Args>
std::string FormatText(const char* text, Args... args) {
  if constexpr (sizeof...(Args) == 0) {
    return text;
  } else {
    char formatted[TConsole::kMessageSize];
    std::snprintf(formatted, sizeof formatted, text, args...);
    return formatted;
  }
}

// The same as its memo line reads: without the line feed that ends it.
template <class... Args>
std::string ReportLine(const char* text, Args... args) {
  std::string line = FormatText(text, args...);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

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
