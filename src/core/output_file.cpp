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

int add_pending(const std::string& tmp) {
  if (tmp.size() >= kPendingPath) return -1;
  for (int k = 0; k < kPendingSlots; ++k) {
    if (g_pending_used[k]) continue;
    std::memcpy(g_pending_path[k], tmp.c_str(), tmp.size() + 1);
    g_pending_used[k] = 1;
    return k;
  }
  return -1;
}

void drop_pending(int& slot) {
  if (slot >= 0) g_pending_used[slot] = 0;
  slot = -1;
}

extern "C" void remove_pending_and_reraise(int sig) {
  for (int k = 0; k < kPendingSlots; ++k)
    if (g_pending_used[k]) std::remove(g_pending_path[k]);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N): paths that lead
// into /proc through their folders or links. /dev/stdout names a regular
// file when the console goes to one: that file is the console log, not a
// report to replace.
bool descriptor_path(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec).lexically_normal();
  for (int hop = 0; hop < 40 && !ec; ++hop) {
    p = fs::weakly_canonical(p.parent_path(), ec) / p.filename();
    if (ec) return false;
    auto it = p.begin();
    if (it != p.end() && ++it != p.end() && *it == "proc") return true;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) return false;
    fs::path t = fs::read_symlink(p, ec);
    p = (t.is_absolute() ? t : p.parent_path() / t).lexically_normal();
  }
  return false;
}

}  // namespace

void remove_temporaries_on_signals() {
  for (int sig : {SIGINT, SIGTERM
#ifdef SIGHUP
                  , SIGHUP
#endif
#ifdef SIGPIPE
                  , SIGPIPE
#endif
       })
    std::signal(sig, remove_pending_and_reraise);
}

void OutputFile::create(const std::string& path) {
  discard();
  path_ = path;
  if (path.empty()) fail_io("(a blank name)", "cannot create output file");
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (descriptor_path(path) || (!ec && fs::exists(st) && !fs::is_regular_file(st))) {
    // A pipe or device cannot be replaced: write to it. Appending keeps what
    // a descriptor already holds (the console lines before the reports).
    f_ = std::fopen(path.c_str(), "a");
    if (!f_) fail_io(path, "cannot open output file");
    return;
  }
  target_ = path;
  const bool existing = !ec && fs::is_regular_file(st);
  if (existing) {
    // Replacing is no licence to write what could not be written in place: a
    // read-only report stays as it is and the run fails at once.
    std::FILE* probe = std::fopen(path.c_str(), "r+");
    if (!probe) fail_io(path, "cannot open output file");
    std::fclose(probe);
    // A link is written through, as writing in place would: the file it
    // names is replaced, and the link stays.
    std::error_code lec;
    if (fs::is_symlink(fs::symlink_status(path, lec))) {
      fs::path real = fs::canonical(path, lec);
      if (!lec) target_ = real.string();
    }
  }
  std::random_device rd;
  std::mt19937_64 gen((uint64_t(rd()) << 32) ^ rd());
  for (int attempt = 0; attempt < 50 && !f_; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp%08llx",
                  static_cast<unsigned long long>(gen() & 0xffffffffULL));
    tmp_ = target_ + suffix;
    f_ = std::fopen(tmp_.c_str(), "wx");  // never reuses an existing file
    if (!f_ && errno != EEXIST) break;
  }
  if (!f_) {
    tmp_.clear();
    fail_io(path, "cannot create output file");
  }
  pending_ = add_pending(tmp_);
  if (existing) {
    // The replacement keeps the permissions of the file it replaces.
    std::error_code pec;
    fs::permissions(tmp_, st.permissions(), fs::perm_options::replace, pec);
  }
  std::setvbuf(f_, nullptr, _IOFBF, 1 << 20);
}

void OutputFile::write(std::string_view text) {
  if (!f_) return;
  if (std::fwrite(text.data(), 1, text.size(), f_) != text.size())
    fail_io(path_, "cannot write output file");
}

void OutputFile::commit() {
  if (!f_) return;
  bool ok = std::fflush(f_) == 0;
  ok = (std::fclose(f_) == 0) && ok;
  f_ = nullptr;
  if (tmp_.empty()) {
    if (!ok) fail_io(path_, "cannot write output file");
    return;
  }
  if (!ok) {
    std::remove(tmp_.c_str());
    drop_pending(pending_);
    tmp_.clear();
    fail_io(path_, "cannot write output file");
  }
  if (std::rename(tmp_.c_str(), target_.c_str()) != 0) {
    std::remove(tmp_.c_str());
    drop_pending(pending_);
    tmp_.clear();
    fail_io(path_, "cannot replace output file");
  }
  drop_pending(pending_);
  tmp_.clear();
}

void OutputFile::discard() {
  if (f_) {
    std::fclose(f_);
    f_ = nullptr;
  }
  if (!tmp_.empty()) {
    std::remove(tmp_.c_str());
    drop_pending(pending_);
    tmp_.clear();
  }
}

}  // namespace vz
