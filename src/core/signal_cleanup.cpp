#include "core/signal_cleanup.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

namespace vz {

namespace {

// The temporary files not yet renamed or removed, for a signal handler to
// remove: process-wide by nature, fixed in size, written before a slot is
// marked in use and unmarked only once the file is gone or renamed.
constexpr int kPendingSlots = 16;
constexpr std::size_t kPendingPath = 4096;
char g_pending_path[kPendingSlots][kPendingPath];
volatile std::sig_atomic_t g_pending_used[kPendingSlots];

extern "C" void remove_pending_and_reraise(int signal_number) {
  for (int k = 0; k < kPendingSlots; ++k)
    if (g_pending_used[k]) ::unlink(g_pending_path[k]);
  // Blocked while its handler runs: it ends the run as soon as this returns.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// The signals whose default action ends the run and that a run catches to
// remove its temporary files. SIGXFSZ is not among them: it is ignored.
constexpr struct {
  int number;
  const char* name;
} kEndingSignals[] = {{SIGINT, "INT"},     {SIGTERM, "TERM"},     {SIGHUP, "HUP"},
                      {SIGPIPE, "PIPE"},   {SIGQUIT, "QUIT"},     {SIGALRM, "ALRM"},
                      {SIGUSR1, "USR1"},   {SIGUSR2, "USR2"},     {SIGXCPU, "XCPU"},
                      {SIGVTALRM, "VTALRM"}, {SIGPROF, "PROF"}};

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const auto& s : kEndingSignals) sigaddset(&set, s.number);
  return set;
}

}  // namespace

void remove_temporaries_on_signals() {
  struct sigaction handler {};
  handler.sa_handler = remove_pending_and_reraise;
  handler.sa_mask = ending_signals();  // one handler at a time
  for (const auto& s : kEndingSignals) {
    struct sigaction was {};
    if (::sigaction(s.number, nullptr, &was) != 0 || was.sa_handler == SIG_IGN) continue;
    ::sigaction(s.number, &handler, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

int remember_temporary(const std::string& name) {
  if (name.size() >= kPendingPath) return -1;
  for (int k = 0; k < kPendingSlots; ++k) {
    if (g_pending_used[k]) continue;
    std::memcpy(g_pending_path[k], name.c_str(), name.size() + 1);
    g_pending_used[k] = 1;
    return k;
  }
  return -1;
}

void forget_temporary(int& slot) {
  if (slot >= 0) g_pending_used[slot] = 0;
  slot = -1;
}

EndingSignalsHeld::EndingSignalsHeld() {
  const sigset_t ending = ending_signals();
  ::pthread_sigmask(SIG_BLOCK, &ending, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

int EndingSignalsHeld::take_held() {
  // A signal the thread held back already before stays for whoever held it.
  sigset_t ending = ending_signals();
  for (const auto& s : kEndingSignals)
    if (sigismember(&before_, s.number) == 1) sigdelset(&ending, s.number);
  const struct timespec now {};  // no waiting: only what is already there
  int first = 0;
  for (;;) {
    const int taken = ::sigtimedwait(&ending, nullptr, &now);
    if (taken > 0) {
      if (first == 0) first = taken;
      continue;
    }
    if (taken < 0 && errno == EINTR) continue;
    return first;
  }
}

const char* ending_signal_name(int signal_number) {
  for (const auto& s : kEndingSignals)
    if (s.number == signal_number) return s.name;
  return "?";
}

}  // namespace vz
