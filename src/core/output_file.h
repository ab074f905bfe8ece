#pragma once
// Where reports go. A report file is written beside its target and renamed
// over it only when the run completes, so a failed run never destroys an
// earlier report; the reports of a run are replaced together or not at all.
#include <cstdio>
#include <initializer_list>
#include <memory>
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

// Makes an interrupted run (Ctrl-C, a hang-up, a closed pipe on the console,
// a kill, a timer or CPU limit) remove its temporary report files before it
// ends as the signal ends it. A signal the caller ignored (nohup, a
// background job) stays ignored. SIGXFSZ is ignored, so that a write beyond
// the file size limit fails as a write instead of killing the run silently.
void remove_temporaries_on_signals();

// A report file: written to a temporary file beside it, renamed over it at the commit.
class OutputFile : public TextSink {
 public:
  OutputFile() = default;
  ~OutputFile() override;  // an uncommitted temporary file is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file beside `path` (or opens a pipe or device
  // directly); ends the run with an open failure when that is not possible,
  // including an existing file that could not be written in place.
  void create(const std::string& path);
  void write(std::string_view text) override;
  // Flushes, closes and renames the temporary file over the target: a set of
  // one for commit_all.
  void commit();
  // Drops the temporary file; the target stays as it was.
  void discard();

  friend void commit_all(std::initializer_list<OutputFile*> outputs);

 private:
  void remove_temporary();     // removes the temporary file and frees its signal slot
  int close_checked();         // flushes and closes file_: 0, or the errno of the first failure
  void end_writeback();        // before file_ closes: no early writeback of it is left
  std::FILE* file_ = nullptr;  // the temporary file (or the pipe or device); null when closed
  std::unique_ptr<char[]> buffer_;  // the temporary file's stdio buffer; outlives file_
  std::string path_;           // the report's name as given, for messages
  std::string target_;         // what the temporary file replaces: path_, or the file a link names
  std::string temporary_;      // the temporary file's name; empty when writing directly
  int pending_ = -1;           // slot in the table of temporary files a signal removes; -1 none
  std::size_t unsent_ = 0;     // bytes written since the last early writeback was asked for
  bool writeback_asked_ = false;  // an early writeback of the temporary file was asked for
};

// Replaces the targets of all the given outputs, or of none. Every output is
// written out, flushed and closed first, each step checked (an output written
// in place, such as /dev/stdout, is complete then); only when all of them
// succeeded are the temporary files renamed, with the signals that end a run
// held back until the last rename. A rename that fails puts back the reports
// already replaced. Any failure ends the run with the temporary files
// removed; outputs not open are passed over.
void commit_all(std::initializer_list<OutputFile*> outputs);

}  // namespace vz
