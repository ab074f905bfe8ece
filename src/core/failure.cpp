/*
 * Builds the texts for each way of ending the run and throws them as a Failure, so none of the
 * free functions declared in the header returns. Stops carry a prefixed explanation apart from
 * their message; I/O failures put the prefix in the message itself, and refusals pass theirs
 * unchanged.
 */
#include "core/failure.h"

#include <cstring>

namespace vz {

Failure::Failure(Kind kind, std::string message, std::string explanation)
    : std::runtime_error(std::move(message)), kind_(kind), explanation_(std::move(explanation)) {}

namespace {
std::string explanation_line(std::string_view why) {
  std::string line = "VUZAduda: ";
  line += why;
  return line;
}
}  // namespace

void stop(std::string_view message, std::string_view why) {
  throw Failure(Failure::Kind::stop, std::string(message), explanation_line(why));
}

void stop_plain(std::string_view why) {
  throw Failure(Failure::Kind::plain, std::string(), explanation_line(why));
}

void fail_io(std::string_view file, std::string_view operation) {
  fail_io(file, operation, 0);
}

void fail_io(std::string_view file, std::string_view operation, int error_number) {
  std::string message = "VUZAduda: ";
  message += operation;
  message += ": ";
  message += file;
  // Zero means there is no system reason to give, so the text ends at the file name.
  if (error_number != 0) {
    message += ": ";
    message += std::strerror(error_number);
  }
  throw Failure(Failure::Kind::io, message);
}

void refuse(std::string_view message) {
  throw Failure(Failure::Kind::refused, std::string(message));
}

}  // namespace vz
