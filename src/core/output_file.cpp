#include "core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include "core/early_writeback.h"
#include "core/failure.h"
#include "core/signal_cleanup.h"

namespace vz {

namespace fs = std::filesystem;

OutputFile::~OutputFile() { discard(); }

namespace {

CommitHooksForTest& commit_hooks() {
  static CommitHooksForTest hooks;
  return hooks;
}

// The longest name a file may have in target's folder.
std::size_t name_limit(const std::string& target) {
  fs::path folder = fs::path(target).parent_path();
  if (folder.empty()) folder = ".";
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? std::size_t(limit) : std::size_t{NAME_MAX};
}

// A name beside target with the given tag and eight random hex digits, for a
// file that must not exist yet: target's own name with them after it, or,
// when that would pass the folder's limit on a name, a short hidden name
// (".VUZAduda", the tag, the digits).
std::string random_name(const std::string& target, const char* tag) {
  static std::mt19937_64 random = [] {
    std::random_device seed;
    return std::mt19937_64((uint64_t(seed()) << 32) ^ seed());
  }();
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "%s%08llx", tag,
                static_cast<unsigned long long>(random() & 0xffffffffULL));
  const std::size_t own = fs::path(target).filename().native().size();
  if (own + std::strlen(suffix) <= name_limit(target)) return target + suffix;
  return target.substr(0, target.size() - own) + ".VUZAduda" + suffix;
}

// The operation of a failed write, for fail_io.
std::string write_failure(int error_number) {
  if (error_number == EFBIG)
    return "cannot write output file beyond the file size limit (ulimit -f)";
  return "cannot write output file";
}

// Stdio buffer of a temporary file: a report goes out in pieces this large.
constexpr std::size_t kBufferSize = 1 << 20;
constexpr std::size_t kWritebackStep = std::size_t{8} << 20;  // bytes between writeback starts
constexpr std::size_t kDirectWrite = std::size_t{256} << 10;  // pieces this large skip the buffer

// Descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N): paths that lead
// into /proc through their folders or links. /dev/stdout names a regular
// file when the console goes to one: that file is the console log, not a
// report to replace.
bool descriptor_path(const std::string& path) {
  std::error_code error;
  fs::path p = fs::absolute(path, error).lexically_normal();
  for (int hop = 0; hop < 40 && !error; ++hop) {  // a loop of links ends here
    p = fs::weakly_canonical(p.parent_path(), error) / p.filename();
    if (error) return false;
    auto part = p.begin();
    if (part != p.end() && ++part != p.end() && *part == "proc") return true;
    if (!fs::is_symlink(fs::symlink_status(p, error))) return false;
    const fs::path linked = fs::read_symlink(p, error);
    p = (linked.is_absolute() ? linked : p.parent_path() / linked).lexically_normal();
  }
  return false;
}

// An old report kept until every rename of a commit has gone through.
struct Replacement {
  const std::string* temporary = nullptr;  // the new report
  const std::string* target = nullptr;     // what it replaces
  bool existed = false;          // the target was there before
  std::string backup;            // the old report's backup name; empty: none could be made
  bool aside = false;            // the backup is made by renaming the target aside at its turn;
                                 // until then an empty file holds the name
  bool kept = false;             // the old report is under the backup name now
};

// Makes r's backup: a second link to the old report, or where no link can
// be made, a name held for renaming it aside. Neither may reuse a file.
void prepare_backup(Replacement& r) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::string name = random_name(*r.target, ".old");
    if (!commit_hooks().refuse_links && ::link(r.target->c_str(), name.c_str()) == 0) {
      r.backup = std::move(name);
      r.kept = true;
      return;
    }
    if (!commit_hooks().refuse_links && errno == EEXIST) continue;
    const int held = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (held >= 0) {
      ::close(held);
      r.backup = std::move(name);
      r.aside = true;
      return;
    }
    if (errno != EEXIST) return;
  }
}

// Puts r's temporary file in place of its target: 0, or the errno of the
// rename that failed, with the target then as it was.
int replace(Replacement& r) {
  if (r.aside) {
    if (std::rename(r.target->c_str(), r.backup.c_str()) != 0) return errno;
    r.kept = true;
  }
  if (std::rename(r.temporary->c_str(), r.target->c_str()) == 0) return 0;
  const int reason = errno;
  if (r.aside) {
    std::rename(r.backup.c_str(), r.target->c_str());
    r.backup.clear();
    r.kept = false;
  }
  return reason;
}

// Puts back the old report of a replacement done before one that failed.
void undo(Replacement& r) {
  if (r.kept) {
    std::rename(r.backup.c_str(), r.target->c_str());
    r.backup.clear();
  } else if (!r.existed) {
    ::unlink(r.target->c_str());
  }
}

}  // namespace

void set_commit_hooks_for_test(CommitHooksForTest hooks) { commit_hooks() = std::move(hooks); }

void OutputFile::create(const std::string& path) {
  discard();
  path_ = path;
  if (path.empty()) fail_io("(a blank name)", "cannot create output file");
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (descriptor_path(path) || (!error && fs::exists(status) && !fs::is_regular_file(status))) {
    // A pipe or device cannot be replaced: write to it. Appending keeps what
    // a descriptor already holds (the console lines before the reports).
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) fail_io(path, "cannot open output file", errno);
    return;
  }
  target_ = path;
  const bool existing = !error && fs::is_regular_file(status);
  if (existing) {
    // Replacing is no licence to write what could not be written in place: a
    // read-only report stays as it is and the run fails at once.
    std::FILE* probe = std::fopen(path.c_str(), "r+");
    if (!probe) fail_io(path, "cannot open output file", errno);
    std::fclose(probe);
    // A link is written through, as writing in place would: the file it
    // names is replaced, and the link stays.
    std::error_code link_error;
    if (fs::is_symlink(fs::symlink_status(path, link_error))) {
      const fs::path real = fs::canonical(path, link_error);
      if (!link_error) target_ = real.string();
    }
  }
  int reason = 0;  // why the temporary file could not be made
  {
    // A signal between creating the file and putting its name in the table
    // would leave the file behind: it waits until the name is there.
    EndingSignalsHeld holding;
    for (int attempt = 0; attempt < 50 && !file_; ++attempt) {
      temporary_ = random_name(target_, ".tmp");
      file_ = std::fopen(temporary_.c_str(), "wx");  // never reuses an existing file
      if (!file_ && errno != EEXIST) break;
    }
    if (file_ && commit_hooks().after_temporary_created) commit_hooks().after_temporary_created();
    if (file_) pending_ = remember_temporary(temporary_);
    else reason = errno;
  }
  if (!file_) {
    temporary_.clear();
    fail_io(path, "cannot create output file", reason);
  }
  if (existing) {
    // The replacement keeps the permissions of the file it replaces.
    std::error_code permissions_error;
    fs::permissions(temporary_, status.permissions(), fs::perm_options::replace, permissions_error);
  }
  // With a null buffer the size asked for would be ignored.
  buffer_.reset(new char[kBufferSize]);
  std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
}

void OutputFile::write(std::string_view text) {
  if (!file_) return;
  errno = 0;
  if (text.size() >= kDirectWrite && !temporary_.empty()) {
    // Large pieces go straight to the file, not through the buffer first.
    if (std::fflush(file_) != 0) {
      const int reason = errno;
      fail_io(path_, write_failure(reason), reason);
    }
    const int fd = ::fileno(file_);
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int reason = n < 0 ? errno : ENOSPC;
        fail_io(path_, write_failure(reason), reason);
      }
      done += std::size_t(n);
    }
  } else if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
    const int reason = errno;
    fail_io(path_, write_failure(reason), reason);
  }
  // A large temporary file goes out to the disk in steps, not all at the rename.
  if (!temporary_.empty() && (unsent_ += text.size()) >= kWritebackStep) {
    unsent_ = 0;
    writeback_asked_ = true;
    request_early_writeback(::fileno(file_));
  }
}

void OutputFile::end_writeback() {
  if (writeback_asked_) forget_early_writeback(::fileno(file_));
  writeback_asked_ = false;
  unsent_ = 0;
}

int OutputFile::close_checked() {
  end_writeback();
  errno = 0;
  int error_number = 0;
  if (std::ferror(file_) || std::fflush(file_) != 0) error_number = errno ? errno : EIO;
  errno = 0;
  if (std::fclose(file_) != 0 && error_number == 0) error_number = errno ? errno : EIO;
  file_ = nullptr;
  buffer_.reset();
  return error_number;
}

void OutputFile::commit() { commit_all({this}); }

void commit_all(std::initializer_list<OutputFile*> outputs) {
  // Every output complete and closed before any target is touched.
  const OutputFile* failed = nullptr;
  int error_number = 0;
  for (OutputFile* o : outputs) {
    if (!o->file_) continue;
    const int e = o->close_checked();
    if (e != 0 && !failed) {
      failed = o;
      error_number = e;
    }
  }
  if (failed) {
    const std::string path = failed->path_;
    for (OutputFile* o : outputs) o->discard();
    fail_io(path, write_failure(error_number), error_number);
  }

  std::vector<OutputFile*> renamed;  // the outputs with a temporary file, in the given order
  std::vector<Replacement> replacements;
  renamed.reserve(outputs.size());
  replacements.reserve(outputs.size());
  for (OutputFile* o : outputs) {
    if (o->temporary_.empty()) continue;
    renamed.push_back(o);
    Replacement r;
    r.temporary = &o->temporary_;
    r.target = &o->target_;
    replacements.push_back(std::move(r));
  }

  int held = 0;  // an ending signal that came during the renames
  std::size_t done = 0;
  int reason = 0;  // why the rename that failed did
  {
    EndingSignalsHeld holding;
    for (Replacement& r : replacements) {
      struct stat st;
      r.existed = ::lstat(r.target->c_str(), &st) == 0;
      // A folder in the target's place is not put aside: its rename fails.
      if (r.existed && !S_ISDIR(st.st_mode)) prepare_backup(r);
    }
    for (; done < replacements.size(); ++done) {
      if (done > 0 && commit_hooks().between_renames) commit_hooks().between_renames();
      if ((reason = replace(replacements[done])) != 0) break;
    }
    if (done < replacements.size()) {
      for (std::size_t k = 0; k < done; ++k) undo(replacements[k]);
      for (std::size_t k = done; k < replacements.size(); ++k)
        ::unlink(replacements[k].temporary->c_str());
    }
    for (Replacement& r : replacements)
      if (!r.backup.empty()) ::unlink(r.backup.c_str());
    for (OutputFile* o : renamed) {
      forget_temporary(o->pending_);
      o->temporary_.clear();
    }
    // A failed commit lets the signal end the run: every report is as it was.
    if (done == replacements.size()) held = holding.take_held();
  }
  if (done < replacements.size())
    fail_io(renamed[done]->path_, "cannot replace output file", reason);
  if (held != 0)
    std::cerr << "VUZAduda: signal " << ending_signal_name(held)
              << " came after the outputs were complete; they are all replaced and the run "
                 "ends as a finished run\n";
}

void OutputFile::discard() {
  if (file_) {
    end_writeback();
    std::fclose(file_);
    file_ = nullptr;
  }
  buffer_.reset();
  if (!temporary_.empty()) remove_temporary();
}

void OutputFile::remove_temporary() {
  std::remove(temporary_.c_str());
  forget_temporary(pending_);
  temporary_.clear();
}

}  // namespace vz
