#pragma once
// The signals that end a run: the temporary report files they remove, the
// threads they never reach, and holding them back while the reports are
// replaced. Only the main thread takes them, so that a signal held back on
// it stays held for the whole process.
#include <signal.h>

#include <string>
#include <thread>
#include <utility>

namespace vz {

// Makes an interrupted run (Ctrl-C, a hang-up, a closed pipe on the console,
// a kill, a timer or CPU limit) remove its temporary report files before it
// ends as the signal ends it. A signal the caller ignored (nohup, a
// background job) stays ignored. SIGXFSZ is ignored, so that a write beyond
// the file size limit fails as a write instead of killing the run silently.
void remove_temporaries_on_signals();

// Puts name in the table of files a signal removes: its slot, or -1 when the
// table is full (or the name too long), and that file is then left.
int remember_temporary(const std::string& name);
// Takes the file in slot out of the table (nothing for -1); slot becomes -1.
void forget_temporary(int& slot);

// The signals that end a run held back on the calling thread while this
// lives; the thread's mask before comes back after.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
  // Takes every ending signal that arrived meanwhile, so that none is
  // delivered when the mask comes back: the first one's number, 0 for none.
  int take_held();

 private:
  sigset_t before_;  // the thread's mask before
};

// The short name of an ending signal ("TERM" for SIGTERM), as the README names them.
const char* ending_signal_name(int signal_number);

// Starts a thread that the ending signals never reach: it inherits the mask
// of its starter, which holds them back around the start. Every thread the
// program starts is started this way, so that only the main thread takes
// them, and a commit that holds them back on the main thread holds them for
// the process. Such a thread writes to no pipe: a write to a closed one would
// fail there with EPIPE, its SIGPIPE held back for good.
template <class Function, class... Args>
std::thread start_helper_thread(Function&& function, Args&&... args) {
  EndingSignalsHeld held;
  return std::thread(std::forward<Function>(function), std::forward<Args>(args)...);
}

}  // namespace vz
