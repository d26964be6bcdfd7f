// TStrings, the line list interface shared by memos, combo boxes and plain lists; TStringList in memory.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// A list of 8-bit strings. Controls implement it over their window; the
// portable code (console sink, spanning flows) only sees this interface.
class TStrings {
 public:
  virtual ~TStrings() = default;
  virtual int Count() const = 0;
  virtual std::string Get(int index) const = 0;
  virtual void Put(int index, const std::string& s) = 0;
  virtual void Insert(int index, const std::string& s) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;

  // Appends a line; returns its index.
  virtual int Add(const std::string& s) {
    Insert(Count(), s);
    return Count() - 1;
  }
  // First index whose text equals s without regard to case, or -1.
  virtual int IndexOf(const std::string& s) const;
  void Move(int from, int to);
  std::string operator[](int index) const { return Get(index); }
};

// Lines held in memory. `capacity` (in characters, counting CR LF per line)
// makes Add and Insert refuse lines beyond it, as a full edit control does.
class TStringList : public TStrings {
 public:
  TStringList() = default;
  explicit TStringList(size_t capacity) : capacity_(capacity) {}
  int Count() const override { return static_cast<int>(items_.size()); }
  std::string Get(int index) const override;
  void Put(int index, const std::string& s) override;
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override { items_.clear(); }
  const std::vector<std::string>& Items() const { return items_; }

 private:
  size_t Size() const;
  std::vector<std::string> items_;
  size_t capacity_ = 0;  // 0: no limit
};
