#include "model/calmet/records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/failure.h"
#include "model/calmet/layout.h"
#include "model/model_source.h"

namespace vz {

namespace {
// The window holds the small fields (length words, labels, stamps) near the
// read position. Refills are small, so that the records a run skips are not
// read in passing; a request the window cannot hold goes straight to the
// caller's memory: one copy instead of two.
constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kWindowBytes = 512;

uint32_t le_u32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
         (uint32_t(p[3]) << 24);
}

// n bytes at offset `at` into dst; false unless every byte arrived.
bool pread_all(int fd, void* dst, std::size_t n, int64_t at) {
  auto* out = static_cast<unsigned char*>(dst);
  while (n > 0) {
    const ssize_t got = ::pread(fd, out, n, off_t(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    n -= std::size_t(got);
    at += got;
  }
  return true;
}
}  // namespace

CalmetFile::CalmetFile() : layout_(&calmet_layout_v20()) {}

CalmetFile::~CalmetFile() {
  close();
  std::free(buf_);
}

bool CalmetFile::open(const std::string& path) {
  close();
  name_ = path;
  layout_ = &calmet_layout_v20();
  winds_only_ = false;
  time_zone_.clear();
  // Only a regular file has the size that every length word is checked
  // against; errno gives the reason otherwise.
  if (!regular_file(path)) return false;
  if (buf_ == nullptr) {
    // A page-aligned window, with a page to spare: each refill lands at the
    // same offset within a page as in the file, which keeps the copy fast.
    constexpr std::size_t kBytes = (kWindowBytes + 2 * kPageBytes - 1) / kPageBytes * kPageBytes;
    buf_ = static_cast<unsigned char*>(std::aligned_alloc(kPageBytes, kBytes));
    if (buf_ == nullptr) return false;  // errno says why
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Checked by name above; a file replaced since then is refused the same way.
    const int why = !S_ISREG(st.st_mode) ? (S_ISDIR(st.st_mode) ? EISDIR : ESPIPE) : errno;
    ::close(fd);
    errno = why;
    return false;
  }
  fd_ = fd;
  size_ = int64_t(st.st_size);
  rewind();
  return true;
}

void CalmetFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  wbeg_ = wend_ = 0;
  pos_ = size_ = 0;
  seg_left_ = 0;
  more_ = false;
}

void CalmetFile::rewind() {
  wbeg_ = wend_ = 0;
  pos_ = 0;
  seg_left_ = 0;
  more_ = false;
}

// Copies the next n bytes; the caller has checked that the file holds them.
bool CalmetFile::fetch(void* dst, std::size_t n) {
  auto* out = static_cast<unsigned char*>(dst);
  if (pos_ >= wbeg_ && pos_ < wend_) {
    const std::size_t avail = std::size_t(std::min<int64_t>(int64_t(n), wend_ - pos_));
    std::memcpy(out, buf_ + wlead_ + std::size_t(pos_ - wbeg_), avail);
    out += avail;
    n -= avail;
    pos_ += int64_t(avail);
    if (n == 0) return true;
  }
  if (fd_ < 0) return false;
  if (n > kWindowBytes) {
    if (!pread_all(fd_, out, n, pos_)) return false;
    pos_ += int64_t(n);
    return true;
  }
  const std::size_t want =
      std::size_t(std::min<int64_t>(int64_t(kWindowBytes), std::max<int64_t>(size_ - pos_, 0)));
  if (want < n) return false;
  wlead_ = std::size_t(pos_ % int64_t(kPageBytes));
  wbeg_ = wend_ = pos_;
  if (!pread_all(fd_, buf_ + wlead_, want, pos_)) return false;
  wend_ = pos_ + int64_t(want);
  std::memcpy(out, buf_ + wlead_, n);
  pos_ += int64_t(n);
  return true;
}

bool CalmetFile::read_at(void* dst, std::size_t n, int64_t at) const {
  return fd_ >= 0 && at >= 0 && at <= size_ && int64_t(n) <= size_ - at &&
         pread_all(fd_, dst, n, at);
}

void CalmetFile::seek(int64_t offset) {
  pos_ = offset;
  seg_left_ = 0;
  more_ = false;
}

bool CalmetFile::skip_bytes(int64_t n) {
  pos_ += n;
  return fd_ >= 0;
}

CalmetFile::Status CalmetFile::begin_segment(bool first) {
  const int64_t rem = size_ - pos_;
  if (rem <= 0) return first ? Status::end_of_file : Status::cut_off;
  if (rem < 4) return Status::cut_off;
  unsigned char w[4];
  if (!fetch(w, 4)) return Status::cut_off;
  const uint32_t word = le_u32(w);
  if (marks_ != nullptr) marks_->push_back({pos_ - 4, word});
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
    if (out == nullptr) {
      pos_ += int64_t(m);  // inside the segment, whose framing was checked
    } else {
      if (!fetch(out, m)) return Status::cut_off;
      out += m;
    }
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
  // Reads are by position: going back is only restoring where the record
  // began (and dropping the marks this look made).
  const int64_t pos = pos_, seg_left = seg_left_, record_bytes = record_bytes_;
  const bool more = more_;
  const std::size_t marked = marks_ != nullptr ? marks_->size() : 0;
  Status st = begin_record();
  if (st == Status::ok) st = take(dst, n);
  pos_ = pos;
  seg_left_ = seg_left;
  record_bytes_ = record_bytes;
  more_ = more;
  if (marks_ != nullptr) marks_->resize(marked);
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
