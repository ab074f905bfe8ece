#pragma once
// Text files read line by line through a large buffer.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct gzFile_s;

namespace vz {

// Whole lines read from a file in one piece, into page-aligned storage of
// their own: they stay valid while the file is read on, on another thread.
class LineBlock {
 public:
  std::string_view text() const { return {storage_.get() + begin_, end_ - begin_}; }  // each line with its LF
  long first_line() const { return first_line_; }  // number in the file of the first line
  long count() const { return count_; }            // lines in the text

 private:
  friend class TextFile;
  struct Free {
    void operator()(char* p) const;
  };
  std::unique_ptr<char[], Free> storage_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0, end_ = 0;  // the text in storage_
  long first_line_ = 0, count_ = 0;
};

// Lines given one at a time: a file, or the lines a pipeline lets its taker
// read in turn (core/line_pipeline.h).
class LineSource {
 public:
  enum class Status { ok, eof, error };
  virtual ~LineSource() = default;
  // The next line; eof after the last, error when the lines do not read.
  virtual Status next(std::string_view& line) = 0;
  virtual long line_number() const = 0;       // lines given so far, 1 for the first
  virtual const std::string& name() const = 0;  // the file's path as opened, for messages
  // A line that must be there: a missing line ends the run as a read failure.
  std::string_view require(std::string_view what);
};

// A file whose name ends in .gz is read through zlib; one that is corrupt
// or cut off ends the run as a read failure naming the file.
// Lines end with LF; a CR before the LF (or at the end of the file) is not
// part of the line. Reads through a large buffer; the views returned stay
// valid until the next call. A line longer than kMaxLine characters ends the
// run as a read failure naming the file and the line: no text input has
// such lines, and a file without line ends (a device) would never end one.
class TextFile final : public LineSource {
 public:
  static constexpr std::size_t kMaxLine = std::size_t{1} << 20;  // characters, line end not counted
  TextFile() = default;
  ~TextFile() override;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool open(const std::string& path);  // false when it cannot be opened (errno says why)
  // Opens or ends the run with an open failure naming the file and the system's reason.
  void open_or_fail(const std::string& path);
  bool is_open() const { return file_ != nullptr || gz_ != nullptr; }
  void close();
  // Closes the file and gives it the name path, unopened: its reader opens
  // it when it gets to it (open(name())), so many files need not be open at once.
  void name_unopened(const std::string& path);
  // The next line; eof after the last, error when the file does not read (or is not open).
  Status next(std::string_view& line) override;
  // The whole lines from the next one on that about `size` bytes hold (at
  // most kMaxLine + 1), each with its LF (a CR before it is the caller's to
  // drop), into a block of their own (read straight into the block; the
  // text after the last of them waits in the file's buffer). False, with
  // nothing given, when the next line is not held whole: next() reads it.
  bool next_block(LineBlock& block, std::size_t size);
  // Back to the first line; a file that cannot go back (a pipe) ends the run.
  void rewind();
  const std::string& name() const override { return name_; }  // the path as opened, for messages
  long line_number() const override { return line_number_; }   // lines given so far, 1 for the first

 private:
  bool fill();
  // Up to n bytes of the file (or of what a .gz holds) into to; 0, with
  // at_end_ or failed_ set, when nothing came.
  std::size_t read_some(char* to, std::size_t n);
  bool open_compressed();
  [[noreturn]] void refuse_long_line() const;
  std::FILE* file_ = nullptr;   // null when closed or compressed
  gzFile_s* gz_ = nullptr;      // a .gz file while open
  std::string name_;            // the path as opened
  std::vector<char> buffer_;    // what was read and not yet given out; allocated at the first read
  std::size_t unread_ = 0;      // start of the next line in buffer_
  std::size_t filled_ = 0;      // end of the text in buffer_
  bool at_end_ = false;         // the file has no more to read
  bool failed_ = false;         // a read of the file failed
  long line_number_ = 0;
};

}  // namespace vz
