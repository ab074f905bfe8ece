#include "core/text_file.h"

#include <algorithm>
#include <cstring>

#include "core/failure.h"

namespace vz {

namespace {
constexpr std::size_t kBufSize = 1 << 20;
// Longer lines keep their first part; no reader looks that far.
constexpr std::size_t kMaxLine = 1 << 20;
}  // namespace

TextFile::~TextFile() { close(); }

bool TextFile::open(const std::string& path) {
  close();
  name_ = path;
  f_ = std::fopen(path.c_str(), "rb");
  if (!f_) return false;
  // The buffer comes with the first read: a run may hold many files open
  // (one a day of reports) before it reads any of them.
  beg_ = end_ = 0;
  eof_ = err_ = false;
  lineno_ = 0;
  return true;
}

void TextFile::open_or_fail(const std::string& path) {
  if (!open(path)) fail_io(path, "cannot open input file");
}

void TextFile::close() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
  std::vector<char>().swap(buf_);
  std::string().swap(carry_);
  beg_ = end_ = 0;
}

bool TextFile::fill() {
  if (eof_ || err_ || !f_) return false;
  if (beg_ > 0) {
    std::memmove(buf_.data(), buf_.data() + beg_, end_ - beg_);
    end_ -= beg_;
    beg_ = 0;
  }
  if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
  std::size_t got = std::fread(buf_.data() + end_, 1, buf_.size() - end_, f_);
  end_ += got;
  if (got == 0) {
    if (std::ferror(f_)) err_ = true;
    else eof_ = true;
    return false;
  }
  return true;
}

TextFile::Status TextFile::next(std::string_view& line) {
  if (!f_) return Status::error;
  if (buf_.empty()) buf_.resize(kBufSize);
  std::size_t scan = beg_;
  for (;;) {
    const char* b = buf_.data();
    const void* nl = std::memchr(b + scan, '\n', end_ - scan);
    if (nl) {
      std::size_t pos = static_cast<std::size_t>(static_cast<const char*>(nl) - b);
      std::size_t len = pos - beg_;
      if (len > 0 && b[pos - 1] == '\r') --len;
      line = std::string_view(b + beg_, std::min(len, kMaxLine));
      beg_ = pos + 1;
      ++lineno_;
      return Status::ok;
    }
    scan = end_;
    if (end_ - beg_ > kMaxLine) {
      // Keep the head of an overlong line and drop what follows up to its end.
      carry_.assign(b + beg_, kMaxLine);
      for (;;) {
        beg_ = end_ = 0;
        if (!fill()) break;
        const void* p = std::memchr(buf_.data(), '\n', end_);
        if (p) {
          beg_ = static_cast<std::size_t>(static_cast<const char*>(p) - buf_.data()) + 1;
          break;
        }
      }
      if (err_) return Status::error;
      ++lineno_;
      line = carry_;
      return Status::ok;
    }
    std::size_t keep = scan - beg_;
    if (!fill()) {
      if (err_) return Status::error;
      if (end_ > beg_) {
        std::size_t len = end_ - beg_;
        if (buf_[beg_ + len - 1] == '\r') --len;
        line = std::string_view(buf_.data() + beg_, len);
        beg_ = end_;
        ++lineno_;
        return Status::ok;
      }
      return Status::eof;
    }
    scan = beg_ + keep;
  }
}

std::string_view TextFile::require(std::string_view what) {
  std::string_view line;
  Status s = next(line);
  if (s != Status::ok) {
    std::string op = s == Status::eof ? "unexpected end of file, expected " : "cannot read ";
    op += what;
    fail_io(name_, op);
  }
  return line;
}

void TextFile::rewind() {
  if (!f_) return;
  // Readers go over their file twice: a pipe cannot be read again.
  if (std::fseek(f_, 0L, SEEK_SET) != 0)
    fail_io(name_, "cannot read the file a second time (it must be a regular file)");
  std::clearerr(f_);
  beg_ = end_ = 0;
  eof_ = err_ = false;
  lineno_ = 0;
}


}  // namespace vz
