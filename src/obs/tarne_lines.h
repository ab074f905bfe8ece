#pragma once
// The data lines of a TARNE file: how a line is split and read, the fields
// it gives the passes, and the parser the line pipeline runs on the lines
// side by side. A plain line (every value present and plain) reads the same
// whatever came before it; any other line is read in turn, where a null
// value keeps the one of the line before.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/missing.h"
#include "core/settings.h"
#include "obs/grid_position.h"
#include "obs/ingest.h"
#include "obs/local_time.h"
#include "obs/sites.h"
#include "obs/tarne_section.h"

namespace vz {

// The marker that starts a section header.
inline constexpr int32_t kTarneMarker = 999999;

// What a data line gives the passes.
struct LineFields {
  int32_t year = 0, month = 0, day = 0, hhmm = 0;
  char name[15];
  float lat = 0, lon = 0;
  ObsTime t{0, 0, 0, 0};
  bool in_use = false;  // kept by the station list or the box
  GridPos pos{0, 0};    // set when the station list does not decide alone
  float obs[4] = {0, 0, 0, 0};  // u, v, temperature, humidity for the store
  uint8_t outside = 0;          // bit q: the value of Observed q lies outside its bounds
  float checked[4] = {0, 0, 0, 0};  // the values checked, in the store's units
  // With TarneContext::mixing_ratio alone: mixing ratio (g/kg), dew point
  // (C) and station pressure (hPa), as ObsValues's w, d, p.
  float mix[3] = {kMissing, kMissing, kMissing};
};

// What the run decides about a line: the period's clock, the station list or
// box, the grid and the wind's turning. Copied for each part of the lines
// read side by side: what it reads on every line is its own, or in memory
// that nothing writes meanwhile (not beside the taker's locals).
struct TarneContext {
  const General* general;
  const NameIndex* requested;  // the listed stations
  GridPlacement place;
  WindTurn wind;
  bool mixing_ratio = false;  // the store takes the mixing ratio's values (a tidy output)
};

// The line's local time, whether it is in use, and its store values (all
// four, missing where the line lacks them), with the values outside bounds;
// with c.mixing_ratio the mixing ratio's three too.
void derive(const TarneContext& c, const ObsSection& section, LineFields& f, const float* vals);

// Whether a line's first value is a plain integer other than the marker
// (digits alone, blank after them): a data line that may be read ahead.
bool plain_year_first(std::string_view line);

// What the parsing leaves for a line, one a line in file order.
struct TarneLine {
  // read: its fields are read; in_turn: a data line read in turn; last: a
  // line read in turn before anything after it (a header, or a line whose
  // first value is not plain).
  enum class Kind : uint8_t { read, in_turn, last } kind = Kind::read;
  std::string_view text;  // the line as read (its first kTarneLineWidth characters)
  LineFields fields;      // kind read, after a header: the line's fields
};

// The parser of the line pipeline, copied for each part of a block; the
// section changes only while the pipeline waits at a header.
struct TarneParser {
  using Result = TarneLine;
  TarneContext context;
  ObsSection section;
  bool have_section = false;  // a header has been met: data lines can be read
  std::vector<std::string_view> tokens;
  std::vector<float> values;

  bool read(std::string_view line, TarneLine& r);
};

// The values carried from one data line to the next, as the line read in
// turn last left them: a null value in a line read in turn keeps the one of
// the line before. They persist from one pass to the next.
struct CarriedValues {
  int32_t first_value = 0;  // the marker or the year, read on its own first
  int32_t year = 0, month = 0, day = 0, hhmm = 0;  // UTC date and time of the data line
  std::string name = std::string(15, ' ');
  float lat = 0.0f, lon = 0.0f;  // degrees north and east
  std::vector<float> values;     // the section's values 1..nval at [0..nval-1]
  std::vector<std::string_view> tokens;

  // The values of a plain line read ahead, as a line read in turn gives them.
  void take_plain(std::string_view line, const ObsSection& section);
  // A line's first value (the marker or the year; a null keeps the one
  // before); a value that does not read ends the run naming the line.
  void read_first(std::string_view line, long number, const std::string& file);
  // A data line read in turn, the general way when it is not plain; false
  // when it was not plain. A line that does not read ends the run.
  bool read_data(std::string_view line, long number, const std::string& file,
                 const ObsSection& section);
  // The fields of the line read last, for derive.
  void fill(LineFields& f) const;
};

}  // namespace vz
