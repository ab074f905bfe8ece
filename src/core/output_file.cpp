#include "core/output_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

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
    if (g_pending_used[k]) std::remove(g_pending_path[k]);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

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
  for (int signal_number : {SIGINT, SIGTERM
#ifdef SIGHUP
                  , SIGHUP
#endif
#ifdef SIGPIPE
                  , SIGPIPE
#endif
       })
    std::signal(signal_number, remove_pending_and_reraise);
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
  std::random_device seed;
  std::mt19937_64 random((uint64_t(seed()) << 32) ^ seed());
  for (int attempt = 0; attempt < 50 && !file_; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp%08llx",
                  static_cast<unsigned long long>(random() & 0xffffffffULL));
    temporary_ = target_ + suffix;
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
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
}

void OutputFile::write(std::string_view text) {
  if (!file_) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size())
    fail_io(path_, "cannot write output file", errno);
}

void OutputFile::commit() {
  if (!file_) return;
  int reason = 0;
  bool ok = std::fflush(file_) == 0;
  if (!ok) reason = errno;
  if (std::fclose(file_) != 0 && ok) {
    ok = false;
    reason = errno;
  }
  file_ = nullptr;
  if (temporary_.empty()) {
    if (!ok) fail_io(path_, "cannot write output file", reason);
    return;
  }
  if (!ok) {
    remove_temporary();
    fail_io(path_, "cannot write output file", reason);
  }
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    reason = errno;
    remove_temporary();
    fail_io(path_, "cannot replace output file", reason);
  }
  drop_pending(pending_);
  temporary_.clear();
}

void OutputFile::discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) remove_temporary();
}

void OutputFile::remove_temporary() {
  std::remove(temporary_.c_str());
  drop_pending(pending_);
  temporary_.clear();
}

}  // namespace vz
