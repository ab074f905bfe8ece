#pragma once
// The one way a run ends early: a Failure is thrown where the run must end and
// caught only in main, which writes its message and exits with its status.
// A stop whose explanation is on the console carries a line of its own for
// standard error too: a user who keeps only that still learns what ended the
// run and where.
#include <stdexcept>
#include <string>
#include <string_view>

namespace vz {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;    // the run was refused or stopped
inline constexpr int kExitReadError = 127;  // a file could not be opened or read

class Failure : public std::runtime_error {
 public:
  enum class Kind {
    stop,     // a numbered stop of the run ("  333", " 4478"): its message goes to standard error
    plain,    // a stop whose explanation is already on the console: only its explanation goes
    io,       // a file that could not be opened or read: one line naming the file
    refused,  // an input the run will not take: one line saying why
  };
  Failure(Kind kind, std::string message, std::string explanation = {});
  // The process exit status of this kind.
  int status() const { return kind_ == Kind::io ? kExitReadError : kExitFailure; }
  // The text for standard error; empty for a plain stop.
  std::string message() const { return what(); }
  bool has_message() const { return kind_ != Kind::plain; }
  // The "VUZAduda: " line of a stop, written before the message (so that a
  // stop's number stays the last line); empty for the other kinds.
  const std::string& explanation() const { return explanation_; }

 private:
  Kind kind_;  // decides the exit status and whether the message is written
  std::string explanation_;
};

// A numbered stop: the message is the stop's text ("  333"); why names the
// file (and line or record) and what to check, for the explanation line.
[[noreturn]] void stop(std::string_view message, std::string_view why);
// A stop whose explanation is already on the console; why is the same for
// standard error, naming the file (and line or record) and what to check.
[[noreturn]] void stop_plain(std::string_view why);
// A failed read or open: one-line diagnostic naming the file and the operation.
[[noreturn]] void fail_io(std::string_view file, std::string_view operation);
// The same with the system's reason after the file: strerror(error_number)
// ("No such file or directory"); nothing more for 0.
[[noreturn]] void fail_io(std::string_view file, std::string_view operation, int error_number);
// An input the run will not take: the message says why.
[[noreturn]] void refuse(std::string_view message);

}  // namespace vz
