#pragma once
// The one way a run ends early: thrown where the run must end, caught only in main.
#include <string>
#include <string_view>

namespace vz {

struct Stop {
  std::string message;      // written to standard error with a line feed
  bool has_message = false; // a plain stop writes nothing
  int status = 0;           // process exit status
};

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // a validation failure of the run
inline constexpr int kExitReadError = 127;

[[noreturn]] void stop(std::string_view message, int status = kExitFailure);
[[noreturn]] void stop_plain(int status);
// A failed read or open: one-line diagnostic naming the file and the operation.
[[noreturn]] void fail_io(std::string_view file, std::string_view operation);

}  // namespace vz
