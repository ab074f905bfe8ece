#include "core/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include <zlib.h>

#include "core/failure.h"
#include "core/format.h"

namespace vz {

namespace {
constexpr std::size_t kBufferSize = 1 << 20;
constexpr std::size_t kPage = 4096;
constexpr std::size_t kBlockHead = 64 * 1024;  // room for the text held over, most often
constexpr unsigned kCompressedBuffer = 256 * 1024;
std::size_t round_up_to_page(std::size_t n) { return (n + kPage - 1) / kPage * kPage; }

bool compressed_name(const std::string& path) {
  return path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
}

// The LFs in [p, end). Counted into 32 one-byte tallies at a time (at most
// 255 rounds before they are summed), which the compiler turns into vector
// instructions: a block holds thousands of lines.
long count_line_ends(const char* p, const char* end) {
  constexpr std::size_t kLanes = 32, kRounds = 255;
  long n = 0;
  while (end - p >= std::ptrdiff_t(kLanes)) {
    const std::size_t rounds = std::min(kRounds, std::size_t(end - p) / kLanes);
    unsigned char tally[kLanes] = {};
    for (std::size_t r = 0; r < rounds; ++r, p += kLanes)
      for (std::size_t k = 0; k < kLanes; ++k) tally[k] += p[k] == '\n';
    for (const unsigned char t : tally) n += t;
  }
  for (; p < end; ++p) n += *p == '\n';
  return n;
}
}  // namespace

TextFile::~TextFile() { close(); }

bool TextFile::open(const std::string& path) {
  close();
  name_ = path;
  // A directory opens for reading on this system and then fails every read:
  // it is an open failure with the system's reason.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    errno = EISDIR;
    return false;
  }
  if (compressed_name(path)) {
    if (!open_compressed()) return false;
  } else {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) return false;
  }
  // The buffer comes with the first read: a run may hold many files open
  // (one a day of reports) before it reads any of them.
  unread_ = filled_ = 0;
  at_end_ = failed_ = false;
  line_number_ = 0;
  return true;
}

void TextFile::open_or_fail(const std::string& path) {
  if (!open(path)) fail_io(path, "cannot open input file", errno);
}

bool TextFile::open_compressed() {
  errno = 0;
  gz_ = gzopen(name_.c_str(), "rb");
  if (!gz_) {
    if (errno == 0) errno = ENOMEM;
    return false;
  }
  gzbuffer(gz_, kCompressedBuffer);
  return true;
}

std::size_t TextFile::read_some(char* to, std::size_t n) {
  if (gz_) {
    const int got = gzread(gz_, to, unsigned(std::min<std::size_t>(n, 1u << 30)));
    int error = Z_OK;
    const char* why = gzerror(gz_, &error);
    // A cut-off file reads to its end without an error from gzread: only
    // gzerror tells.
    if (got < 0 || error != Z_OK) {
      // zlib's text starts with the path, which the message names anyway.
      std::string_view reason = error == Z_ERRNO ? std::strerror(errno) : why;
      if (reason.substr(0, name_.size() + 2) == name_ + ": ") reason.remove_prefix(name_.size() + 2);
      fail_io(name_, "cannot read the compressed file (" + std::string(reason) + ")");
    }
    if (got == 0) at_end_ = true;
    return std::size_t(got);
  }
  const std::size_t got = std::fread(to, 1, n, file_);
  if (got == 0) {
    if (std::ferror(file_)) failed_ = true;
    else at_end_ = true;
  }
  return got;
}

void TextFile::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (gz_) gzclose(gz_);
  gz_ = nullptr;
  std::vector<char>().swap(buffer_);
  unread_ = filled_ = 0;
}

void TextFile::name_unopened(const std::string& path) {
  close();
  name_ = path;
}

// Moves the unread text to the front of the buffer (doubling it when full)
// and reads more after it; false when nothing more came.
bool TextFile::fill() {
  if (at_end_ || failed_) return false;
  if (unread_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + unread_, filled_ - unread_);
    filled_ -= unread_;
    unread_ = 0;
  }
  if (filled_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  const std::size_t got = read_some(buffer_.data() + filled_, buffer_.size() - filled_);
  filled_ += got;
  return got != 0;
}

void TextFile::refuse_long_line() const {
  fail_io(name_, "cannot read line " + int_text(line_number_ + 1) + " (longer than " +
                     int_text(kMaxLine) + " characters)");
}

void LineBlock::Free::operator()(char* p) const {
  ::operator delete(p, std::align_val_t{kPage});
}

bool TextFile::next_block(LineBlock& block, std::size_t size) {
  if (!is_open() || failed_) return false;
  // The text not given yet goes before the new text, which is read to a page
  // boundary: the system copies much slower to some offsets in a page.
  const std::size_t held = filled_ - unread_;
  const std::size_t head = round_up_to_page(std::max(held, kBlockHead));
  const std::size_t capacity = head + round_up_to_page(std::max(size, kPage));
  if (block.capacity_ < capacity) {
    block.storage_.reset(static_cast<char*>(::operator new(capacity, std::align_val_t{kPage})));
    block.capacity_ = capacity;
  }
  char* const b = block.storage_.get();
  const std::size_t begin = head - held;
  if (held > 0) std::memcpy(b + begin, buffer_.data() + unread_, held);
  unread_ = filled_ = 0;
  // At most kMaxLine + 1 characters: no line given whole can pass the bound,
  // and one that would is read by next(), which refuses it.
  const std::size_t limit = std::min(capacity, begin + kMaxLine + 1);
  std::size_t end = head;
  while (!at_end_ && end < limit) {
    end += read_some(b + end, limit - end);
  }
  const void* last = end > begin ? memrchr(b + begin, '\n', end - begin) : nullptr;
  const std::size_t lines_end = last ? std::size_t(static_cast<const char*>(last) - b) + 1 : begin;
  // What follows the last whole line waits in the buffer, for the next call
  // or for next().
  const std::size_t rest = end - lines_end;
  // A buffer only for text held over: a file read whole in blocks (many
  // small files, one a station) never clears one.
  if (rest > 0 && buffer_.size() < std::max(rest, kBufferSize))
    buffer_.resize(std::max(rest, kBufferSize));
  if (rest > 0) std::memcpy(buffer_.data(), b + lines_end, rest);
  filled_ = rest;
  if (!last) return false;
  block.begin_ = begin;
  block.end_ = lines_end;
  block.first_line_ = line_number_ + 1;
  block.count_ = count_line_ends(b + begin, b + lines_end);
  line_number_ += block.count_;
  return true;
}

TextFile::Status TextFile::next(std::string_view& line) {
  if (!is_open()) return Status::error;
  if (buffer_.empty()) {
    // Nothing held and nothing more to come (read to its end in blocks).
    if (failed_) return Status::error;
    if (at_end_) return Status::eof;
    buffer_.resize(kBufferSize);
  }
  std::size_t scan = unread_;  // where the search for the line end goes on
  for (;;) {
    const char* text = buffer_.data();
    const void* newline = std::memchr(text + scan, '\n', filled_ - scan);
    if (newline) {
      const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(newline) - text);
      std::size_t len = end - unread_;
      if (len > 0 && text[end - 1] == '\r') --len;
      if (len > kMaxLine) refuse_long_line();
      line = std::string_view(text + unread_, len);
      unread_ = end + 1;
      ++line_number_;
      return Status::ok;
    }
    scan = filled_;
    // Without its end yet and already too long (one more for a CR before
    // the LF): a file without line ends, such as /dev/zero, stops here.
    if (filled_ - unread_ > kMaxLine + 1) refuse_long_line();
    const std::size_t searched = scan - unread_;
    if (!fill()) {
      if (failed_) return Status::error;
      if (filled_ > unread_) {  // a last line without its line end
        std::size_t len = filled_ - unread_;
        if (buffer_[unread_ + len - 1] == '\r') --len;
        if (len > kMaxLine) refuse_long_line();
        line = std::string_view(buffer_.data() + unread_, len);
        unread_ = filled_;
        ++line_number_;
        return Status::ok;
      }
      return Status::eof;
    }
    scan = unread_ + searched;
  }
}

std::string_view LineSource::require(std::string_view what) {
  std::string_view line;
  const Status status = next(line);
  if (status != Status::ok) {
    std::string operation = status == Status::eof ? "unexpected end of file, expected " : "cannot read ";
    operation += what;
    fail_io(name(), operation);
  }
  return line;
}

void TextFile::rewind() {
  if (gz_) {
    // A compressed stream goes back by being opened again.
    gzclose(gz_);
    gz_ = nullptr;
    if (!open_compressed()) fail_io(name_, "cannot open the compressed file a second time", errno);
  } else if (!file_) {
    return;
  } else {
    // Readers go over their file twice: a pipe cannot be read again.
    if (std::fseek(file_, 0L, SEEK_SET) != 0)
      fail_io(name_, "cannot read the file a second time (it must be a regular file)");
    std::clearerr(file_);
  }
  unread_ = filled_ = 0;
  at_end_ = failed_ = false;
  line_number_ = 0;
}

}  // namespace vz
