#pragma once
// Where a report's text goes, as the reports and the pairs file see it: a
// sink that takes text in large pieces. What lies behind it (a report file
// replaced at the end of the run, memory in tests) is not their concern.
#include <cstddef>
#include <string>
#include <string_view>

namespace vz {

// Where a report's text goes: a file, or memory in tests.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void write(std::string_view text) = 0;
};

// Lines built in one reused buffer and handed to a sink in large pieces: a
// year's reports are millions of lines. Each line ends with line_end ("\n",
// or "\r\n" for RFC 4180 records).
class ChunkedLines {
 public:
  explicit ChunkedLines(TextSink& sink, std::string_view line_end = "\n")
      : sink_(sink), line_end_(line_end) {
    buf_.reserve(kChunk + 4096);
  }
  // The line being built; end_line() closes it.
  std::string& buf() { return buf_; }
  void end_line() {
    buf_.append(line_end_);
    if (buf_.size() >= kChunk) flush();
  }
  void line(std::string_view text) {
    buf_.append(text);
    end_line();
  }
  void flush() {
    if (!buf_.empty()) sink_.write(buf_);
    buf_.clear();
  }

 private:
  static constexpr std::size_t kChunk = 1 << 16;  // bytes handed over at a time
  TextSink& sink_;
  std::string_view line_end_;
  std::string buf_;
};

// Collects the text in memory (tests, small outputs).
class StringSink : public TextSink {
 public:
  void write(std::string_view t) override { text.append(t); }
  std::string text;  // everything written so far
};

}  // namespace vz
