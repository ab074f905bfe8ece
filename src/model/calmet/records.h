#pragma once
// Length-framed little-endian binary records, read by position (pread).
//
// A record is a 4-byte leading word (low 31 bits: payload length, top bit: the
// record continues in a further segment), the payload, and a 4-byte trailing
// word that is skipped unseen. The payloads of continued segments form one
// record. Fields are taken from the front of a record; the rest is skipped
// without being read. Small fields come through a small page-aligned window,
// large ones go straight to the caller's memory, so that a run reads little
// more than the bytes it uses. Every length word is checked against what
// remains of the file before anything is read or skipped, so a corrupt word
// can neither allocate nor hang.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

struct CalmetLayout;

class CalmetFile {
 public:
  enum class Status {
    ok,
    end_of_file,  // no byte left where a record should start
    too_short,    // the record holds fewer bytes than the fields taken
    cut_off,      // the framing promises more bytes than the file holds
  };

  // One destination of a read: the next n bytes of the record go to dst; with
  // dst null they are passed unread (but must be there, as for any part).
  struct Part {
    void* dst;
    std::size_t n;
  };

  CalmetFile();
  ~CalmetFile();
  CalmetFile(const CalmetFile&) = delete;
  CalmetFile& operator=(const CalmetFile&) = delete;

  // Opens an existing file for reading; false when it cannot be opened or its
  // size cannot be found (not a regular file), with the reason in errno.
  bool open(const std::string& path);
  void close();
  bool is_open() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }
  void rewind();

  // The next record: its first bytes fill the parts in order, the rest is
  // skipped. On a failure the file position is undefined.
  Status read(std::initializer_list<Part> parts);
  Status read(void* dst, std::size_t n) { return read({Part{dst, n}}); }
  // The next record, skipped whole (its framing is still checked). payload,
  // when given, receives the record's length over all its segments.
  Status skip(int64_t* payload = nullptr);
  // The first n bytes of the next record, which stays unread: the next read
  // starts at the same record. On a failure the position is kept too.
  Status peek(void* dst, std::size_t n);

  // Byte offset of the next unread byte, for diagnostics.
  int64_t offset() const { return pos_; }
  int64_t size() const { return size_; }  // bytes of the file

  // Where each record begun while marks is not null started, with its leading
  // word (a continued record adds one mark per segment), for readers that
  // check later hours of the same shape on their own.
  struct Mark {
    int64_t offset;  // of the leading word
    uint32_t word;
  };
  void trace(std::vector<Mark>* marks) { marks_ = marks; }
  // n bytes at a file offset, whatever the read position; false unless all
  // arrived. Safe from several threads at once.
  bool read_at(void* dst, std::size_t n, int64_t at) const;
  // Continues reading at a record's start.
  void seek(int64_t offset);

  // The file's layout, fixed by whoever reads its dataset record.
  const CalmetLayout& layout() const { return *layout_; }
  void set_layout(const CalmetLayout& l) { layout_ = &l; }

  // What the header says of the file, set by the header reader: the hours
  // hold winds only (newer layout with irtype 0), and the base time zone
  // text (newer layout only; empty otherwise).
  bool winds_only() const { return winds_only_; }
  const std::string& time_zone() const { return time_zone_; }
  void set_header_facts(bool winds_only, std::string_view time_zone) {
    winds_only_ = winds_only;
    time_zone_.assign(time_zone);
  }

 private:
  Status begin_record();
  Status begin_segment(bool first);
  Status take(void* dst, std::size_t n);
  Status finish_record();
  bool fetch(void* dst, std::size_t n);
  bool skip_bytes(int64_t n);

  int fd_ = -1;
  std::string name_;
  unsigned char* buf_ = nullptr;     // the window's page-aligned memory
  int64_t wbeg_ = 0, wend_ = 0;      // file offsets of the bytes held in the window
  std::size_t wlead_ = 0;            // where offset wbeg_ sits in buf_
  int64_t size_ = 0;                 // file size
  int64_t pos_ = 0;                  // file offset of the next unread byte
  int64_t seg_left_ = 0;             // payload bytes left in the current segment
  int64_t record_bytes_ = 0;         // payload bytes of the segments of this record begun so far
  bool more_ = false;                // the current segment is continued
  std::vector<Mark>* marks_ = nullptr;  // where records begun are noted, when set
  const CalmetLayout* layout_;       // how the file's values are laid out
  bool winds_only_ = false;          // see winds_only()
  std::string time_zone_;            // see time_zone()
};

// Why a read failed, in words for a diagnostic.
std::string_view describe(CalmetFile::Status st);

// Reads that must succeed: any failure ends the run as a failed read naming
// the file and what was being read.
[[noreturn]] void fail_read(const CalmetFile& f, CalmetFile::Status st, std::string_view what);
void require(CalmetFile& f, CalmetFile::Status st, std::string_view what);
inline void read_or_fail(CalmetFile& f, void* dst, std::size_t n, std::string_view what) {
  require(f, f.read(dst, n), what);
}
inline void skip_or_fail(CalmetFile& f, std::string_view what) { require(f, f.skip(), what); }

// Values of the file's byte order into the host's, in place.
void from_little_endian32(void* words, std::size_t count);
int32_t le_i32(const unsigned char* p);
float le_f32(const unsigned char* p);

}  // namespace vz
