#include "model/records.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/failure.h"
#include "model/calmet_layout.h"

namespace vz {

namespace {
// Large refills keep the number of system calls low; larger buffers were
// measured to gain nothing.
constexpr std::size_t kBufferBytes = std::size_t(1) << 20;
// Requests at least this large bypass the buffer and go straight to the
// caller's memory: one copy instead of two.
constexpr std::size_t kDirectBytes = std::size_t(64) << 10;

uint32_t le_u32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
         (uint32_t(p[3]) << 24);
}
}  // namespace

CalmetFile::CalmetFile() : layout_(&calmet_layout_v20()) {}

CalmetFile::~CalmetFile() { close(); }

bool CalmetFile::open(const std::string& path) {
  close();
  name_ = path;
  layout_ = &calmet_layout_v20();
  winds_only_ = false;
  time_zone_.clear();
  // A directory opens for reading on some systems and then fails every read;
  // only a regular file has the size that every length word is checked against.
  // errno gives the reason: the system's, or that a directory, pipe or device
  // cannot be read as one.
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    errno = ec ? ec.value() : ENOENT;
    return false;
  }
  if (!std::filesystem::is_regular_file(status)) {
    errno = std::filesystem::is_directory(status) ? EISDIR : ESPIPE;
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  // All buffering is our own, so large reads and seeks go straight to the system.
  std::setvbuf(f, nullptr, _IONBF, 0);
  if (std::fseek(f, 0, SEEK_END) != 0) {
    std::fclose(f);
    return false;
  }
  const long size = std::ftell(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return false;
  }
  f_ = f;
  size_ = size;
  if (buf_.empty()) buf_.resize(kBufferBytes);
  rewind();
  return true;
}

void CalmetFile::close() {
  if (f_ != nullptr) std::fclose(f_);
  f_ = nullptr;
  bpos_ = bend_ = 0;
  pos_ = size_ = 0;
  seg_left_ = 0;
  more_ = false;
}

void CalmetFile::rewind() {
  if (f_ != nullptr) std::fseek(f_, 0, SEEK_SET);
  bpos_ = bend_ = 0;
  pos_ = 0;
  seg_left_ = 0;
  more_ = false;
}

// Copies the next n bytes; the caller has checked that the file holds them.
bool CalmetFile::fetch(void* dst, std::size_t n) {
  auto* out = static_cast<unsigned char*>(dst);
  const std::size_t avail = bend_ - bpos_;
  if (n <= avail) {
    std::memcpy(out, buf_.data() + bpos_, n);
    bpos_ += n;
    pos_ += int64_t(n);
    return true;
  }
  if (avail > 0) std::memcpy(out, buf_.data() + bpos_, avail);
  out += avail;
  n -= avail;
  pos_ += int64_t(avail);
  bpos_ = bend_ = 0;
  ++refills_;
  if (f_ == nullptr) return false;
  if (n >= kDirectBytes) {
    const std::size_t got = std::fread(out, 1, n, f_);
    pos_ += int64_t(got);
    return got == n;
  }
  const std::size_t want =
      std::size_t(std::min<int64_t>(int64_t(buf_.size()), std::max<int64_t>(size_ - pos_, 0)));
  const std::size_t got = std::fread(buf_.data(), 1, want, f_);
  bend_ = got;
  if (got < n) return false;
  std::memcpy(out, buf_.data(), n);
  bpos_ = n;
  pos_ += int64_t(n);
  return true;
}

bool CalmetFile::skip_bytes(int64_t n) {
  const std::size_t avail = bend_ - bpos_;
  if (n <= int64_t(avail)) {
    bpos_ += std::size_t(n);
    pos_ += n;
    return true;
  }
  pos_ += n;
  bpos_ = bend_ = 0;
  ++refills_;
  if (f_ == nullptr || pos_ > int64_t(LONG_MAX)) return false;
  return std::fseek(f_, long(pos_), SEEK_SET) == 0;
}

CalmetFile::Status CalmetFile::begin_segment(bool first) {
  const int64_t rem = size_ - pos_;
  if (rem <= 0) return first ? Status::end_of_file : Status::cut_off;
  if (rem < 4) return Status::cut_off;
  unsigned char w[4];
  if (!fetch(w, 4)) return Status::cut_off;
  const uint32_t word = le_u32(w);
  const int64_t len = int64_t(word & 0x7fffffffu);
  more_ = (word & 0x80000000u) != 0;
  // The payload and its trailing word must both be there.
  if (len + 4 > size_ - pos_) return Status::cut_off;
  seg_left_ = len;
  record_bytes_ += len;
  return Status::ok;
}

CalmetFile::Status CalmetFile::begin_record() {
  seg_left_ = 0;
  record_bytes_ = 0;
  more_ = false;
  return begin_segment(true);
}

CalmetFile::Status CalmetFile::take(void* dst, std::size_t n) {
  auto* out = static_cast<unsigned char*>(dst);
  while (n > 0) {
    if (seg_left_ == 0) {
      if (!more_) return Status::too_short;
      if (!skip_bytes(4)) return Status::cut_off;
      const Status st = begin_segment(false);
      if (st != Status::ok) return st;
      continue;
    }
    const std::size_t m = std::size_t(std::min<int64_t>(int64_t(n), seg_left_));
    if (!fetch(out, m)) return Status::cut_off;
    out += m;
    n -= m;
    seg_left_ -= int64_t(m);
  }
  return Status::ok;
}

CalmetFile::Status CalmetFile::finish_record() {
  for (;;) {
    if (!skip_bytes(seg_left_ + 4)) return Status::cut_off;
    seg_left_ = 0;
    if (!more_) return Status::ok;
    const Status st = begin_segment(false);
    if (st != Status::ok) return st;
  }
}

CalmetFile::Status CalmetFile::read(std::initializer_list<Part> parts) {
  Status st = begin_record();
  if (st != Status::ok) return st;
  for (const Part& p : parts) {
    st = take(p.dst, p.n);
    if (st != Status::ok) return st;
  }
  return finish_record();
}

CalmetFile::Status CalmetFile::skip(int64_t* payload) {
  Status st = begin_record();
  if (st == Status::ok) st = finish_record();
  if (st == Status::ok && payload != nullptr) *payload = record_bytes_;
  return st;
}

CalmetFile::Status CalmetFile::peek(void* dst, std::size_t n) {
  const int64_t pos = pos_, seg_left = seg_left_;
  const std::size_t bpos = bpos_, bend = bend_;
  const bool more = more_;
  const long refills = refills_;
  Status st = begin_record();
  if (st == Status::ok) st = take(dst, n);
  // Back to the start of the record: within the buffer when it still holds
  // the bytes, otherwise by seeking there.
  seg_left_ = seg_left;
  more_ = more;
  if (refills_ == refills) {
    bpos_ = bpos;
    bend_ = bend;
    pos_ = pos;
  } else {
    bpos_ = bend_ = 0;
    pos_ = pos;
    ++refills_;
    if (f_ == nullptr || pos_ > int64_t(LONG_MAX) || std::fseek(f_, long(pos_), SEEK_SET) != 0)
      return Status::cut_off;
  }
  return st;
}

std::string_view describe(CalmetFile::Status st) {
  switch (st) {
    case CalmetFile::Status::ok: return "no error";
    case CalmetFile::Status::end_of_file: return "end of file where a record should start";
    case CalmetFile::Status::too_short: return "record shorter than the fields read";
    case CalmetFile::Status::cut_off: return "record runs past the end of the file";
  }
  return "unknown failure";
}

void fail_read(const CalmetFile& f, CalmetFile::Status st, std::string_view what) {
  std::string op = "read of ";
  op += what;
  op += " failed (";
  op += describe(st);
  op += ")";
  fail_io(f.name(), op);
}

void require(CalmetFile& f, CalmetFile::Status st, std::string_view what) {
  if (st != CalmetFile::Status::ok) fail_read(f, st, what);
}

void from_little_endian32(void* words, std::size_t count) {
  if constexpr (std::endian::native == std::endian::big) {
    auto* p = static_cast<uint32_t*>(words);
    for (std::size_t i = 0; i < count; ++i) {
      const uint32_t w = p[i];
      p[i] = (w >> 24) | ((w >> 8) & 0xff00u) | ((w << 8) & 0xff0000u) | (w << 24);
    }
  } else {
    (void)words;
    (void)count;
  }
}

int32_t le_i32(const unsigned char* p) { return int32_t(le_u32(p)); }

float le_f32(const unsigned char* p) {
  const uint32_t w = le_u32(p);
  float v;
  std::memcpy(&v, &w, 4);
  return v;
}

}  // namespace vz
