#pragma once
// Writes CALMET files for tests, demonstrations and benchmarks: a header and
// any number of hours, from given values, in either dataset layout.
//
// The layout follows the header's dataver: "2.1" (blank-padded comparison)
// writes the newer layout, anything else the older one ("2.0").
//
// Older layout (every record length-framed, little-endian):
//   header:  DATASET (96 bytes), NCOM (int32), NCOM comment records
//            (comment_bytes each, 132 unless set), GRID (148 bytes), ZFACE
//            (nz+1 floats), then the labelled records XSSTA YSSTA (nssta > 0),
//            XUSTA YUSTA (nusta > 0), XPSTA YPSTA (npsta > 0), Z0 ILANDU ELEV
//            XLAI, NEARS (nssta > 0); each is label(8) + int32 0 + its array.
//   hour:    for k = 1..nz: U-LEV k, V-LEV k, and WFACE k when the header's
//            lcalgrd word has its lowest bit set; then T-LEV 1..nz (same
//            condition); then IPGT USTAR ZI EL WSTAR RMM TEMPK RHO QSW IRH
//            IPCODE. Each is label(8) + stamp(int32) + nx*ny values.
// Newer layout, where it differs:
//   GRID is the 176-byte run-control record (begin and end of the run with
//   seconds, the time-zone text axtz, then the older fields from irlg on;
//   no ibtzm). ZFACE is labelled "ZFACE   ". Every labelled record carries
//   four int32 after its label: zeros in the header; in an hour the begin
//   date-hour, begin seconds, end date-hour, end seconds. irtype 0 makes a
//   winds-only file: no T-LEV and no two-dimensional records.
// In both layouts rmm / ipcode false leave the RMM / IPCODE records out.
//
// Faulty files: every record passes through Options::edit before it is
// written, by the name it would be written under (its 8-byte label, or
// DATASET, NCOM, COMMENT, GRID, ZFACE in both layouts); an edit may change
// the bytes, cut the payload or drop the record. Options::segment splits
// payloads into continuation segments; raw() writes unframed bytes;
// cut_file() truncates.
//
// Example:
//   calmet_writer::Header h;            // 4x4x2, LCC, lcalgrd true, "2.0"
//   h.nx = 10; h.ny = 8; h.nz = 3;
//   calmet_writer::Writer w;
//   w.open("x.dat");
//   w.header(h);
//   calmet_writer::Hour hr;
//   hr.stamp = 200501000;
//   hr.u.assign(10 * 8 * 3, 2.5f);      // empty fields are written as zeros
//   w.hour(hr);
//   w.close();
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vz::calmet_writer {

struct Header {
  std::string dataset = "CALMET.DAT";  // texts are blank-padded or cut to their width
  std::string dataver = "2.0";         // "2.1": the newer layout
  std::string datamod = "Written by calmet_writer";
  std::vector<std::string> comments;  // one record each
  std::size_t comment_bytes = 132;    // payload of a comment record (the model writes 132)

  int32_t ibyr = 2005, ibmo = 1, ibdy = 1, ibhr = 0, ibtzm = 5, irlg = 24, irtype = 1;
  // Newer layout only: seconds of the begin, the end of the run, the time zone.
  int32_t ibsec = 0, ieyr = 2005, iemo = 1, iedy = 2, iehr = 0, iesec = 0;
  std::string axtz = "UTC-0500";  // 8 bytes; "UTC" + sign + hhmm added to UTC
  int32_t nx = 4, ny = 4, nz = 2;
  float dgrid = 4000.0f;                  // metres
  float xorgr = -8000.0f, yorgr = -8000.0f;  // south-west corner, metres
  int32_t iwfcod = 1, nssta = 0, nusta = 0, npsta = 0, nowsta = 0, nlu = 14;
  int32_t iwat1 = 55, iwat2 = 55;
  int32_t lcalgrd = 1;  // the word as written; lowest bit: WFACE and T-LEV records follow
  // Projection code: "LCC" (clat..tlat2 apply) or "UTM" (iutmznm and utmhem
  // apply); the origin xorgr, yorgr is in metres of the projection either way.
  std::string pmapm = "LCC", datumm = "WGS-84", datenm = "10-10-2002";
  float feastm = 0.0f, fnorthm = 0.0f;
  std::array<char, 4> utmhem{{'N', ' ', ' ', ' '}};  // "N   " or "S   "
  int32_t iutmznm = 0;                               // UTM zone
  float clat = 40.0f, clon = -97.0f, tlat1 = 33.0f, tlat2 = 45.0f;
  std::vector<float> zface;  // nz+1 face heights; empty: 0, 20, 40, ...
  // The surface stations' positions (XSSTA, YSSTA), nssta of each; shorter
  // lists are filled with zeros.
  std::vector<float> xssta, yssta;
  bool rmm = true, ipcode = true;  // write each hour's RMM / IPCODE record

  bool newer_layout() const;
  bool has_temperatures() const { return (lcalgrd & 1) != 0; }
  // Only the winds in each hour (newer layout with irtype 0).
  bool winds_only() const { return newer_layout() && irtype == 0; }
  // The hemisphere from a letter: 'S' gives "S   ", anything else "N   ".
  void set_utm(int32_t zone, char hemisphere);
};

// The four time words of an hourly record in the newer layout.
struct Times {
  int32_t begin = 0, begin_sec = 0;  // YYYYJJJHH and seconds
  int32_t end = 0, end_sec = 0;
};

struct Hour {
  int32_t stamp = 0;         // YYYYJJJHH, written into every record of the hour
  // Newer layout: the hour's times; unset, the hour ending at stamp (begin one
  // hour earlier, seconds 0). The older layout writes stamp only.
  std::optional<Times> times;
  std::vector<float> u, v;   // nx*ny*nz, i fastest, then j, then k; empty: zeros
  std::vector<float> t;      // as u; written only when the header has temperatures
  std::vector<int32_t> irh;  // nx*ny relative humidity, percent; empty: zeros
  // nx*ny two-dimensional temperature, K, and air density, kg/m3 (the TEMPK
  // and RHO records); empty: zeros.
  std::vector<float> tempk, rho;
};

// A record on its way to the file.
struct Record {
  std::string name;                    // label, or DATASET / NCOM / COMMENT / GRID / ZFACE
  std::vector<unsigned char> payload;  // the bytes between the length words
  bool drop = false;                   // leave the record out
};
using Edit = std::function<void(Record&)>;

// Helpers for edits.
void set_label(Record& r, std::string_view label);  // first 8 bytes, blank-padded
void set_i32(Record& r, std::size_t offset, int32_t v);
void set_f32(Record& r, std::size_t offset, float v);
void cut(Record& r, std::size_t bytes);  // keep only the first bytes of the payload

struct Options {
  std::size_t segment = 0;  // largest payload per segment; 0: one segment per record
  Edit edit;                // called for every record before it is written
};

class Writer {
 public:
  explicit Writer(Options opt = {});
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  bool open(const std::string& path);  // creates or replaces the file
  void header(const Header& h);        // also fixes the grid for hour()
  void hour(const Hour& hr);
  // Any record, framed like the others (edit applies under the given name).
  void record(std::string_view name, const void* payload, std::size_t n);
  // Bytes as they stand, with no framing (broken length words and the like).
  void raw(const void* bytes, std::size_t n);
  bool close();  // false when any write failed
  int64_t bytes_written() const { return written_; }

 private:
  void emit(Record& r);
  void put(const void* p, std::size_t n);
  // Label, the time words (older layout: the first only), then n words of data.
  void labelled(std::string_view label, const int32_t* words, const void* data, std::size_t n);
  void labelled_header(std::string_view label, const void* data, std::size_t n);

  Options opt_;
  std::FILE* f_ = nullptr;
  bool failed_ = false;
  int64_t written_ = 0;
  Header h_;
  Record rec_;  // reused for every record
  std::vector<unsigned char> zeros_;
};

// Cuts a file to its first `bytes` bytes; false on failure.
bool cut_file(const std::string& path, std::uintmax_t bytes);
// The stamp one hour later (hour 23 carries into the next day and year; leap
// years are those divisible by 4).
int32_t next_hour(int32_t stamp);
// The stamp one hour earlier (hour 0 of day 1 goes back into the previous year).
int32_t previous_hour(int32_t stamp);
// Sets the newer layout's end of the run (ieyr .. iehr, iesec) to irlg hours
// after its begin.
void set_run_end(Header& h);
// The run's times for `steps` hours whose first stamp (hour-ending) is
// first_stamp: irlg; in the older layout the begin fields name that stamp;
// in the newer they name the begin instant (an hour before it) and the end
// fields the end of the last hour. Call after choosing the layout.
void set_run_period(Header& h, int32_t first_stamp, int32_t steps);
// Bytes of one framed record with a payload of n bytes in one segment.
inline constexpr std::size_t framed_size(std::size_t n) { return n + 8; }
// Bytes of the header and of one hour that Writer produces without edits or
// segments, for cutting files at known places.
std::size_t header_size(const Header& h);
std::size_t hour_size(const Header& h);

}  // namespace vz::calmet_writer
