#pragma once
// Report files replaced only when a run completes. A report file is written
// beside its target and renamed over it at the commit, so a failed run never
// destroys an earlier report; the reports of a run are replaced together or
// not at all.
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "core/text_sink.h"

namespace vz {

// A report file: written to a temporary file beside it, renamed over it at the commit.
class OutputFile : public TextSink {
 public:
  OutputFile() = default;
  ~OutputFile() override;  // an uncommitted temporary file is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file beside `path` (or opens a pipe or device
  // directly); ends the run with an open failure when that is not possible,
  // including an existing file that could not be written in place. A path
  // that is a link to a file replaces the file it names; a link that names
  // nothing is itself replaced.
  void create(const std::string& path);
  void write(std::string_view text) override;
  // Flushes, closes and renames the temporary file over the target: a set of
  // one for commit_all.
  void commit();
  // Drops the temporary file; the target stays as it was.
  void discard();
  // Whether it writes to a temporary file (not straight to a pipe or a
  // device): a write there never raises SIGPIPE, so any thread may make it.
  bool to_temporary() const { return file_ != nullptr && !temporary_.empty(); }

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
// held back until the last rename. Each old report is kept under a backup
// name beside it until then (a second link, or where the file system has no
// hard links, the report itself renamed aside at its turn), so that a rename
// that fails puts back the reports already replaced. Any failure ends the
// run with the temporary files removed; outputs not open are passed over. A
// signal held back during a commit that completes is taken, not delivered:
// the run goes on to its end as a finished run, and a line on standard
// error says the signal came after the outputs were complete.
void commit_all(std::initializer_list<OutputFile*> outputs);

// For the tests of the commit only; nothing else sets them.
struct CommitHooksForTest {
  std::function<void()> between_renames;  // called after each replacement but the last
  bool refuse_links = false;              // every backup link fails, as without hard links
  std::function<void()> after_temporary_created;  // called before the new temporary is remembered
};
void set_commit_hooks_for_test(CommitHooksForTest hooks);

}  // namespace vz
