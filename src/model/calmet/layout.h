#pragma once
// Where the values of a CALMET file sit. The header and hourly readers work
// from a layout descriptor rather than fixed offsets: dataset version 2.0
// (the older layout, one stamp after each hourly label) and 2.1 (the newer,
// a 176-byte run-control record and four time words after each label).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/console.h"

namespace vz {

class CalmetFile;

// What a field of the run-control (grid) record is used for: none, or the
// GridRecord field of the same name.
enum class GridRole : uint8_t {
  none, irtype, axtz, nx, ny, nz, dgrid, xorg, yorg, nssta, nusta, npsta, lcalgrd, pmapm,
  datumm, utmhemm, iutmznm, clat, clon, tlat1, tlat2,
};

struct GridField {
  enum class Type : uint8_t { i32, f32, logical, text };
  Type type;
  uint16_t offset;  // bytes from the start of the record
  uint16_t width;   // bytes; only text fields differ from 4
  GridRole role;
};

// The most int32 time words any layout puts after an hourly label.
inline constexpr int kMaxTimeWords = 4;

// The time of one hourly record, from its time words.
struct RecordTime {
  // YYYYJJJHH the hour is filed under: the older layout's stamp word; in the
  // newer layout the end instant, its hour 0-23 (carried into the next day
  // and year), its seconds within the hour dropped.
  int32_t stamp = 0;
  // Newer layout: the begin and end instants, seconds from the start of year
  // 0; the older layout has one time, both hold the stamp.
  int64_t begin = 0, end = 0;
  bool dated = true;  // newer layout: both date-hours name a day of a year 0-9999
  int32_t words[kMaxTimeWords] = {};  // the time words as written, for diagnostics
  // Two records agree when both instants agree.
  bool same_as(const RecordTime& o) const { return begin == o.begin && end == o.end; }
};

struct CalmetLayout {
  std::string_view dataver;          // dataset version it reads ("2.0", "2.1")
  bool newer;                        // the 2.1 layout: explicit begin and end times
  std::size_t grid_bytes;            // bytes taken from the run-control record
  const GridField* grid_fields;      // every field of that record, in file order
  std::size_t ngrid_fields;          // how many fields grid_fields holds
  int time_words;                    // int32 time words after each hourly label
  // The record's time from its time_words words.
  RecordTime (*time)(const int32_t* words);
};

// The layout of dataset version 2.0 (single hour-ending stamp per record).
const CalmetLayout& calmet_layout_v20();
// The layout of dataset version 2.1 (begin and end times per record).
const CalmetLayout& calmet_layout_v21();
// The layout of a file, from the version field of its dataset record: "2.1"
// (trailing blanks ignored) is the newer layout, anything else the older.
const CalmetLayout& calmet_layout_for(std::string_view dataver);
// Seconds from the start of year 0 to a date-hour YYYYJJJHH plus seconds,
// carrying hours past 23 and seconds past the hour; false when the date-hour
// names no day of a year 0-9999.
bool instant_of(int32_t date_hour, int32_t seconds, int64_t& instant);
// The YYYYJJJHH of the hour an instant falls in (hour 0-23).
int32_t stamp_of(int64_t instant);

// The values of the run-control record that the readers use.
struct GridRecord {
  int32_t irtype = 1;  // run type; 0 in the newer layout: winds only (no T-LEV, no 2-D records)
  std::array<char, 8> axtz{};  // newer layout: base time zone text ("UTC-0500"); NULs otherwise
  int32_t nx = 0;   // grid cells west-east (columns)
  int32_t ny = 0;   // grid cells south-north (rows)
  int32_t nz = 0;   // vertical levels
  float dgrid = 0;  // grid spacing, metres
  float xorg = 0;   // x of the south-west grid point, metres in the projection plane
  float yorg = 0;   // y of the south-west grid point, metres in the projection plane
  int32_t nssta = 0;  // surface stations: > 0 adds the XSSTA, YSSTA and NEARS records
  int32_t nusta = 0;  // upper-air stations: > 0 adds the XUSTA and YUSTA records
  int32_t npsta = 0;  // precipitation stations: > 0 adds the XPSTA and YPSTA records
  bool lcalgrd = false;  // the hours carry face winds and temperatures (lowest bit of the word)
  std::array<char, 8> pmapm{};  // projection code, blank-padded ("LCC" Lambert conformal, "UTM")
  std::array<char, 8> datumm{};   // datum code, blank-padded; reported, never converted
  std::array<char, 4> utmhemm{};  // UTM hemisphere, "N   " or "S   " (UTM grids only)
  int32_t iutmznm = 0;            // UTM zone, 1..60 (UTM grids only)
  float clat = 0;   // latitude of the projection origin, degrees north
  float clon = 0;   // longitude of the projection origin, degrees east
  float tlat1 = 0;  // first true latitude, degrees
  float tlat2 = 0;  // second true latitude, degrees
};

inline constexpr std::size_t kDatasetBytes = 96;   // bytes read of the dataset record
inline constexpr std::size_t kMaxGridBytes = 256;  // room for the grid record of any layout

// Reads the dataset record and fixes the file's layout from it.
void read_dataset_record(CalmetFile& f);
// What a header read was reading, naming the layout it assumed, for the
// diagnostic of a failed read: "the CALMET grid record (layout of dataset
// version 2.1)".
std::string header_part(const CalmetFile& f, std::string_view what);
// Reads the run-control record by the file's layout into raw (kMaxGridBytes).
GridRecord read_grid_record(CalmetFile& f, unsigned char* raw);
// The record's fields in file order as console items; text items point into raw.
std::vector<Item> grid_echo_items(const CalmetLayout& l, const unsigned char* raw);

// A labelled record of f, just read, must carry the expected 8 bytes;
// otherwise the out-of-sync line goes to the console and the run stops.
void check_label(Console& con, const CalmetFile& f, const char* got, std::string_view want);
// "name" + level right-justified in 3 characters.
void level_label(char out[8], std::string_view name5, int k);

}  // namespace vz
