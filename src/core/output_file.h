#pragma once
// Where reports go. A report file is written beside its target and renamed
// over it only when the run completes, so a failed run never destroys an
// earlier report.
#include <cstdio>
#include <string>
#include <string_view>

namespace vz {

// Where a report's text goes: a file, or memory in tests.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void write(std::string_view text) = 0;
};

// Collects the text in memory (tests, small outputs).
class StringSink : public TextSink {
 public:
  void write(std::string_view t) override { text.append(t); }
  std::string text;  // everything written so far
};

// Makes an interrupted run (Ctrl-C, a closed pipe on the console, a kill)
// remove its temporary report files before it ends as the signal ends it.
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
  // Flushes, closes and renames the temporary file over the target.
  void commit();
  // Drops the temporary file; the target stays as it was.
  void discard();

 private:
  void remove_temporary();     // removes the temporary file and frees its signal slot
  std::FILE* file_ = nullptr;  // the temporary file (or the pipe or device); null when closed
  std::string path_;           // the report's name as given, for messages
  std::string target_;         // what the temporary file replaces: path_, or the file a link names
  std::string temporary_;      // the temporary file's name; empty when writing directly
  int pending_ = -1;           // slot in the table of temporary files a signal removes; -1 none
};

}  // namespace vz
