#pragma once
// Text files read line by line through a large buffer.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

// Lines end with LF; a CR before the LF (or at the end of the file) is not
// part of the line. Reads through a large buffer; the views returned stay
// valid until the next call.
class TextFile {
 public:
  enum class Status { ok, eof, error };
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool open(const std::string& path);  // false when it cannot be opened
  // Opens or ends the run with an open failure naming the file.
  void open_or_fail(const std::string& path);
  bool is_open() const { return f_ != nullptr; }
  void close();
  Status next(std::string_view& line);
  // A line that must be there: a missing line ends the run as a read failure.
  std::string_view require(std::string_view what);
  void rewind();
  const std::string& name() const { return name_; }
  long line_number() const { return lineno_; }

 private:
  bool fill();
  std::FILE* f_ = nullptr;
  std::string name_;
  std::vector<char> buf_;
  std::size_t beg_ = 0, end_ = 0;
  bool eof_ = false, err_ = false;
  long lineno_ = 0;
  std::string carry_;
};


}  // namespace vz
