#pragma once
// The records of one CALMET hour in file order: the one description that the
// hourly reader (readcalmet) and the hours read side by side (HourScan) both
// follow. Per level k = 1..nz: U-LEV k, V-LEV k and, in a file with face
// winds and temperatures (lcalgrd), WFACE k; then with lcalgrd T-LEV k for
// each level; then the two-dimensional records. Each record starts with its
// 8-byte label and the layout's time words; a field record then holds nx * ny
// values.
#include <cstdint>
#include <string_view>
#include <vector>

namespace vz {

// The five characters before the level number of each level record's label.
inline constexpr std::string_view kUWindLabel = "U-LEV";
inline constexpr std::string_view kVWindLabel = "V-LEV";
inline constexpr std::string_view kFaceWindLabel = "WFACE";
inline constexpr std::string_view kTemperatureLabel = "T-LEV";

// What a two-dimensional record gives the model's surface pressure.
enum class PressurePart : uint8_t { none, temperature, density };

// One of the two-dimensional records after the winds and temperatures.
struct SurfaceRecord {
  const char* label;    // 8 bytes
  const char* message;  // first console line when its stamp disagrees
  bool humidity;        // the relative humidity, percent, as int32 values: sampled
  // Newer layout: written by some writers only, so read when the next label
  // names it (the end of the file after IRH included).
  bool optional;
  // TEMPK (K) and RHO (kg/m3): sampled only when the model's surface pressure
  // is asked for; otherwise read for their stamps like the rest.
  PressurePart pressure = PressurePart::none;
};
inline constexpr SurfaceRecord kSurfaceRecords[] = {
    {"IPGT    ", "Times in PGT of CALMET do not agree ", false, false},
    {"USTAR   ", "Times in USTAR portion of CALMET do not agree ", false, false},
    {"ZI      ", "Times in Mixing Height portion of CALMET do not agree ", false, false},
    {"EL      ", "Times in Monin-Obukhov portion of CALMET do not agree ", false, false},
    {"WSTAR   ", "Times in Wstar portion of CALMET do not agree ", false, false},
    {"RMM     ", "Times in precip. data portion of CALMET do not agree ", false, true},
    {"TEMPK   ", "Times in NOOBS T portion of CALMET do not agree ", false, false,
     PressurePart::temperature},
    {"RHO     ", "Times in NOOBS RHO portion of CALMET do not agree ", false, false,
     PressurePart::density},
    {"QSW     ", "Times in NOOBS QSW portion of CALMET do not agree ", false, false},
    {"IRH     ", "Times in NOOBS IRH portion of CALMET do not agree ", true, false},
    {"IPCODE  ", "Times in IPCODE portion of CALMET do not agree ", false, true},
};

// What a record of the group holds.
enum class GroupRole : uint8_t { u, v, face, t, surface };

struct GroupRecord {
  GroupRole role;
  int level;    // 1..nz for u, v, face and t; 0 for surface records
  int surface;  // the record's place in kSurfaceRecords (surface records); -1 otherwise
};

// The records of an hour of nz levels in file order, every optional record
// written: an hour of the older layout, which writes them all.
std::vector<GroupRecord> hour_group(int nz, bool lcalgrd);

}  // namespace vz
