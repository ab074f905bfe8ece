#pragma once
// The pairs CSV files of earlier runs read back for combine: the columns the
// pools need, found by name in each file's header, and every row's station,
// hour and the paired values exactly as the run stored them, with the mixing
// ratio's when the file has its columns.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "stats/period_stats.h"
#include "stats/store.h"

namespace vz {

// A file named on combine's command line and the label it is pooled under.
struct PairsFileArg {
  std::string label;
  std::string path;
};

// Hours counted from the start of year 0 in the tool's calendar (every year
// divisible by 4 a leap year): hour_index(year, day of the year, hour).
int64_t hour_index(int32_t year, int32_t day, int32_t hour);
// The year, day of the year and hour of an hour_index.
void index_hour(int64_t index, int32_t& year, int32_t& day, int32_t& hour);

// The places of a row's values in PairsRun::column: the store's paired
// arrays in its order, then the mixing ratio's observed and predicted values.
enum PairsColumn : std::size_t { kMixingObs = kPairedArrays, kMixingPrd };
inline constexpr std::size_t kPairsColumns = kPairedArrays + 2;

// One label's rows, its files pooled in the order given, each file's rows in
// its own order.
struct PairsRun {
  std::string label;
  std::vector<std::string> files;          // in pooling order
  std::vector<std::size_t> file_first;     // the first row of each file (and the row count last)
  std::vector<std::string> stations;       // names, by station id in order of first appearance
  // By station id: its role as the role column gives it (the first row that
  // names one; none without the column or a role).
  std::vector<StationRole> roles;
  std::vector<int32_t> station;            // per row: its station id
  std::vector<int64_t> hour;               // per row: its local hour_index
  PairedSet<std::vector<float>> values;    // per row: the store's paired values, in its order
  // Per row: the mixing ratio, observed then predicted (g/kg), -999 where
  // missing (and in every row of a file without its columns); both empty
  // when no file of the label has the columns (files of runs before the
  // mixing ratio) or no row a value, and then the label has no mixing ratio.
  std::array<std::vector<float>, 2> mixing;
  int32_t itzon = 0;                       // hours added to UTC, one for all the label's files
  std::size_t rows() const { return station.size(); }
  bool has_mixing_ratio() const { return !mixing[0].empty(); }
  // The values of column c (PairsColumn) by row: empty for the mixing
  // ratio's of a label without them.
  const std::vector<float>& column(std::size_t c) const {
    return c < kPairedArrays ? values[c] : mixing[c - kPairedArrays];
  }
  std::vector<float>& column(std::size_t c) {
    return c < kPairedArrays ? values[c] : mixing[c - kPairedArrays];
  }
};

// The memory that reading and evaluating take per row: every row's, and
// what a row of a label with the mixing ratio holds more.
struct PairsRowBytes {
  int64_t row = 0;
  int64_t mixing = 0;
};

// What reading the files will hold and evaluate, before anything is kept:
// the rows of all the files (their lines, counted first; into *lines when
// given) at bytes.row each, and bytes.mixing more for each row of a label
// that some file (its header) gives the mixing ratio's columns.
int64_t pairs_need(const std::vector<PairsFileArg>& files, const PairsRowBytes& bytes,
                   int64_t* lines = nullptr);
// pairs_need weighed against the memory limits: a need beyond them is refused.
void weigh_pairs(const std::vector<PairsFileArg>& files, const PairsRowBytes& bytes);

// Reads the files into one PairsRun per label, in the order the labels are
// first named. A file that is no pairs CSV of this tool (a required column
// missing), a row that does not read, a station-hour given twice within a
// label, or time zones that differ within a label are refused naming the
// file and line; a file that cannot be opened or read fails as a read error.
// The mixing ratio's columns (kPairsMixingColumns) are read when a file has
// both; one without the other is refused.
std::vector<PairsRun> read_pairs_files(const std::vector<PairsFileArg>& files);

}  // namespace vz
