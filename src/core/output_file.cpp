#include "core/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

#include "core/failure.h"

namespace vz {

namespace fs = std::filesystem;

OutputFile::~OutputFile() { discard(); }

namespace {

// The temporary files not yet renamed or removed, for a signal handler to
// remove: process-wide by nature, fixed in size, written before a slot is
// marked in use and unmarked only once the file is gone or renamed.
constexpr int kPendingSlots = 16;
constexpr std::size_t kPendingPath = 4096;
char g_pending_path[kPendingSlots][kPendingPath];
volatile std::sig_atomic_t g_pending_used[kPendingSlots];

// The slot now holding name, or -1 when none is free (or the name is too
// long): that file is then not removed on a signal.
int add_pending(const std::string& name) {
  if (name.size() >= kPendingPath) return -1;
  for (int k = 0; k < kPendingSlots; ++k) {
    if (g_pending_used[k]) continue;
    std::memcpy(g_pending_path[k], name.c_str(), name.size() + 1);
    g_pending_used[k] = 1;
    return k;
  }
  return -1;
}

void drop_pending(int& slot) {
  if (slot >= 0) g_pending_used[slot] = 0;
  slot = -1;
}

extern "C" void remove_pending_and_reraise(int signal_number) {
  for (int k = 0; k < kPendingSlots; ++k)
    if (g_pending_used[k]) ::unlink(g_pending_path[k]);
  // Blocked while its handler runs: it ends the run as soon as this returns.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// The signals whose default action ends the run and that a run catches to
// remove its temporary files. SIGXFSZ is not among them: it is ignored.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGPIPE,   SIGQUIT, SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kEndingSignals) sigaddset(&set, signal_number);
  return set;
}

// The name beside target with the given tag and a random suffix, for a file
// that must not exist yet.
std::string random_name(const std::string& target, const char* tag) {
  static std::mt19937_64 random = [] {
    std::random_device seed;
    return std::mt19937_64((uint64_t(seed()) << 32) ^ seed());
  }();
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "%s%08llx", tag,
                static_cast<unsigned long long>(random() & 0xffffffffULL));
  return target + suffix;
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

// Starts writing a temporary file's text out to the disk while the run goes
// on, on a thread of its own: renaming a file over another makes some file
// systems write it out first, and the rename then finds little left to do.
// Nothing waits for the disk; where the system has no such call it does nothing.
class EarlyWriteback {
 public:
  static EarlyWriteback& get() {
    static EarlyWriteback w;
    return w;
  }
  // Starts the writeback of what the file descriptor's file holds so far.
  void request(int fd) {
    {
      std::lock_guard<std::mutex> lock(m_);
      if (!thread_.joinable()) thread_ = std::thread([this] { serve(); });
      if (std::find(pending_.begin(), pending_.end(), fd) == pending_.end()) pending_.push_back(fd);
    }
    changed_.notify_all();
  }
  // Before the descriptor is closed: none of its writeback is asked for or under way.
  void forget(int fd) {
    std::unique_lock<std::mutex> lock(m_);
    pending_.erase(std::remove(pending_.begin(), pending_.end(), fd), pending_.end());
    changed_.wait(lock, [&] { return busy_ != fd; });
  }
  ~EarlyWriteback() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void serve() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      changed_.wait(lock, [&] { return stop_ || !pending_.empty(); });
      if (stop_) return;
      busy_ = pending_.front();
      pending_.erase(pending_.begin());
      lock.unlock();
#ifdef SYNC_FILE_RANGE_WRITE
      ::sync_file_range(busy_, 0, 0, SYNC_FILE_RANGE_WRITE);  // a hint: its failure changes nothing
#endif
      lock.lock();
      busy_ = -1;
      changed_.notify_all();
    }
  }
  std::mutex m_;
  std::condition_variable changed_;
  std::vector<int> pending_;  // descriptors whose writeback is asked for
  int busy_ = -1;             // the descriptor whose writeback is being started
  bool stop_ = false;
  std::thread thread_;
};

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

}  // namespace

void remove_temporaries_on_signals() {
  struct sigaction handler {};
  handler.sa_handler = remove_pending_and_reraise;
  handler.sa_mask = ending_signals();  // one handler at a time
  for (int signal_number : kEndingSignals) {
    struct sigaction was {};
    if (::sigaction(signal_number, nullptr, &was) != 0 || was.sa_handler == SIG_IGN) continue;
    ::sigaction(signal_number, &handler, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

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
  for (int attempt = 0; attempt < 50 && !file_; ++attempt) {
    temporary_ = random_name(target_, ".tmp");
    file_ = std::fopen(temporary_.c_str(), "wx");  // never reuses an existing file
    if (!file_ && errno != EEXIST) break;
  }
  if (!file_) {
    const int reason = errno;
    temporary_.clear();
    fail_io(path, "cannot create output file", reason);
  }
  pending_ = add_pending(temporary_);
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
    EarlyWriteback::get().request(::fileno(file_));
  }
}

void OutputFile::end_writeback() {
  if (writeback_asked_) EarlyWriteback::get().forget(::fileno(file_));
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

  // The old reports stay reachable through a second link until every rename
  // has gone through, so that a failed rename can put them back.
  struct Replacement {
    OutputFile* out;
    bool existed;        // the target was there before
    std::string backup;  // the second link to it; empty: none (no link possible)
  };
  std::vector<Replacement> replacements;
  replacements.reserve(outputs.size());
  for (OutputFile* o : outputs)
    if (!o->temporary_.empty()) replacements.push_back({o, false, {}});

  const sigset_t ending = ending_signals();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &ending, &before);
  for (Replacement& r : replacements) {
    struct stat st;
    r.existed = ::lstat(r.out->target_.c_str(), &st) == 0;
    for (int attempt = 0; r.existed && attempt < 50; ++attempt) {
      std::string name = random_name(r.out->target_, ".old");
      if (::link(r.out->target_.c_str(), name.c_str()) == 0) {
        r.backup = name;
        break;
      }
      if (errno != EEXIST) break;
    }
  }
  std::size_t done = 0;
  int reason = 0;  // why the rename that failed did
  while (done < replacements.size()) {
    if (std::rename(replacements[done].out->temporary_.c_str(),
                    replacements[done].out->target_.c_str()) != 0) {
      reason = errno;
      break;
    }
    ++done;
  }
  const bool complete = done == replacements.size();
  if (!complete) {
    for (std::size_t k = 0; k < done; ++k) {
      const Replacement& r = replacements[k];
      if (!r.backup.empty()) std::rename(r.backup.c_str(), r.out->target_.c_str());
      else if (!r.existed) ::unlink(r.out->target_.c_str());
    }
    for (std::size_t k = done; k < replacements.size(); ++k)
      ::unlink(replacements[k].out->temporary_.c_str());
  }
  for (Replacement& r : replacements) {
    if (!r.backup.empty()) ::unlink(r.backup.c_str());
    drop_pending(r.out->pending_);
    r.out->temporary_.clear();
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  if (!complete) fail_io(replacements[done].out->path_, "cannot replace output file", reason);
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
  drop_pending(pending_);
  temporary_.clear();
}

}  // namespace vz
