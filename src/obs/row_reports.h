#pragma once
// What every row format shares (CSV, ASOS and the others whose rows carry
// the station's position): a report at hh:mm is filed under the nearest full
// hour, then shifted to local standard time; of several reports of a
// station-hour each quantity comes from the one nearest the full hour that
// has it (the earlier in the file on a tie; wind, temperature, humidity, and
// for the mixing ratio dew point and station pressure, each on its own); a calm is a speed of 0 whatever
// the direction; stations are numbered in order of first appearance over the
// files, kept by the station list or the box as for TARNE. The rows carry
// the positions, so the files are scanned for stations before the store is
// made: the values the scan chooses are kept by station-hour and stored after it.
//
// A format gives a parser for the line pipeline whose Result is RowLine,
// with the names of its fields for messages (columns), and, for a format
// with a header line, what sets the parser from each file's header.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/console.h"
#include "core/failure.h"
#include "core/line_pipeline.h"
#include "core/missing.h"
#include "core/parallel.h"
#include "core/settings.h"
#include "core/text_file.h"
#include "core/warnings.h"
#include "model/domain.h"
#include "obs/grid_position.h"
#include "obs/ingest.h"
#include "obs/plausibility.h"
#include "obs/sites.h"
#include "stats/store.h"

namespace vz {

// What a row reads as, in the store's units (m/s, degrees, K, percent);
// kMissing where the row lacks a value.
struct RowValues {
  float speed = kMissing, direction = kMissing, kelvin = kMissing, humidity = kMissing;
};

// What one row leaves for the ingest. The parser fills the fields read;
// RowRules::derive the rest, apart from the other rows.
struct RowLine {
  enum class Kind : uint8_t { skipped, unread, report } kind = Kind::skipped;
  // unread: the field that does not read (a column of the header) and why.
  int16_t column = -1;
  const char* why = "";
  // report: as read.
  char name[15];                // the station id, blank-padded
  int32_t year = 0, month = 0, day = 0;
  int32_t minutes = 0;          // UTC minutes from the day's midnight (any sign once an offset is applied)
  float lat = 0, lon = 0;       // degrees north and east
  RowValues values;
  // For the mixing ratio of the tidy outputs (stored only when the store has
  // its arrays), kMissing where the row lacks the value or its quality code
  // failed: the dew point in C and the station pressure in hPa (CSV
  // station_pressure, GHCNh station_level_pressure, ISD the MA1 group's).
  float dew_c = kMissing;
  float station_hpa = kMissing;
  // report: derived.
  bool inside = false;          // filed under an hour of the period
  bool in_use = false;          // and kept by the station list or the box
  uint8_t distance = 0;         // minutes from the full hour it is filed under
  int32_t hour = 0;             // UTC hour of its day it is filed under (24 or more, or below 0, carries)
  int64_t stamp = 0;            // local stamp of that hour
  GridPos pos{0, 0};            // in use
  ObsRecord record;             // in use: store indices and the values it carries
  uint8_t out_of_bounds = 0;    // in use: bit q, that value lies outside its bounds
  uint8_t left_out = 0;         // bit k: value k of kRowQuantities failed a quality check
};

// The values a row may carry, in the order of RowLine::left_out's bits.
inline constexpr const char* kRowQuantities[6] = {
    "wind speed", "wind direction", "temperature", "dew point", "relative humidity",
    "station pressure"};
// The warning about values left out by their quality codes.
inline constexpr std::string_view kWarnQuality = "values left out by their quality codes";

// The rules a row's report is derived by: the period's clock, the station
// list or box, the grid and the wind's turning. Copied for each part.
struct RowRules {
  const General* general;
  const NameIndex* requested;  // the listed stations
  GridPlacement place;
  WindTurn wind;
  LocalClock clock;
  // The position placed last (each copy its own): a station's rows follow
  // each other in an ISD or ISD-Lite file, and the projection is a good part
  // of a row's cost. Compared by their bits.
  uint32_t last_lat = 0, last_lon = 0;
  bool placed = false;
  GridPos last_pos{0, 0};

  void derive(RowLine& r);
  GridPos position(float lat, float lon);
};

// The rules for a run.
RowRules row_rules(const General& g, const Domain& d, const NameIndex& requested);

// Sets r to unread at the column, for the reason.
inline bool unread_field(RowLine& r, int column, const char* why) {
  r.kind = RowLine::Kind::unread;
  r.column = int16_t(column);
  r.why = why;
  return false;
}

// Sets r's station id: cut to 15 characters, blank-padded.
void set_station(RowLine& r, std::string_view id);

// A temperature in the units of code (TARNE's: 1 C, 2 F, 3 K) in C, for the
// dew point rule, in the float operations of TARNE's conversion to K.
float temperature_c(float v, int32_t code);

// Humidity from temperature and dew point in C when the row has no humidity
// of its own (percent, kMissing when either is missing).
float humidity_or_dewpoint(float own, float tc, float td);

// An ISO 8601 time: YYYY-MM-DD, T or a blank, HH:MM, optional :SS (not
// counted), then Z, +HH:MM, +HHMM or +HH (or -); with need_offset false a
// time without an offset is UTC. Sets the UTC date and minutes from its
// midnight; false with why on a time that does not read.
bool read_iso_time(std::string_view text, bool need_offset, int32_t& year, int32_t& month,
                   int32_t& day, int32_t& minutes, const char*& why);

// The text of a field with the blanks around it dropped.
std::string_view trimmed(std::string_view s);

// The reports of the period, filed as the scan takes them under the
// nearest-report rule into a table of their station-hours, and stored once
// the station count is known.
class RowCollector {
 public:
  // what: the files' kind for messages ("CSV observation file");
  // mixing_ratio: the dew point and the station pressure are chosen and
  // stored too (StatFields::mixing_ratio, set before the store is made).
  RowCollector(const General& g, std::string_view what, bool mixing_ratio = false)
      : general_(g), what_(what), mixing_ratio_(mixing_ratio) {}
  void begin_file(const std::string& name);
  // A row of the file, its number in the file; a row that does not read
  // ends the run naming the file, the line and the column.
  void take(const RowLine& r, long number, const std::vector<std::string>& columns);
  void end_file(Warnings& warnings, bool empty);
  // Numbers the stations, makes the site table and the store, and stores
  // the values chosen; the warnings.
  void finish(Console& con, Warnings& warnings, General& g, SiteFields& sites, StatFields& stat);

 private:
  // A station-hour: the values chosen so far and the distance of each
  // (0xff before the first), by wind, temperature and humidity.
  struct Slot {
    float u, v, t, q;
    uint8_t best[3] = {0xff, 0xff, 0xff};
  };
  // The same for the dew point and the station pressure, apart from Slot:
  // a run without the mixing ratio makes none of them.
  struct MixingSlot {
    float d, p;
    uint8_t best[2] = {0xff, 0xff};
  };
  // A station's name as two words (its 15 blank-padded bytes and a zero),
  // for a look-up that compares two words rather than strings.
  struct NameKey {
    uint64_t a = 0, b = 0;
    bool operator==(const NameKey&) const = default;
  };
  struct NameSlot {
    NameKey key;
    int32_t site = 0;  // 0: empty
  };
  // What the warning about a value outside bounds says of its report.
  struct Note {
    uint8_t out_of_bounds;
    int32_t site;
    int32_t hour_index, day_index;
    int32_t file;
    long line;
    int32_t year, month, day, hour;  // UTC
    RowValues read;
  };
  struct Station {
    std::string name;
    GridPos pos;
    float lat, lon;
    // Index into days_ of each day's hours (-1: no report that day yet).
    std::vector<int32_t> days;
  };
  static NameKey key_of(const char* name);
  int32_t site_of(const RowLine& r);
  const General& general_;
  std::string what_;
  bool mixing_ratio_;
  std::vector<std::string> files_;
  FileTally tally_;
  long left_out_[6] = {};  // of the file, by quantity
  NameIndex ids_;
  int32_t last_site_ = 0;  // the station of the row kept last, 0 before the first
  NameKey last_key_;
  std::vector<NameSlot> table_;  // a power of two, at most half full
  std::vector<NameKey> keys_;    // of each station, by its number less 1
  std::vector<Station> stations_;
  std::vector<std::unique_ptr<Slot[]>> days_;  // mxhr slots each
  std::vector<std::unique_ptr<MixingSlot[]>> mixing_;  // with the mixing ratio: days_'s blocks
  std::vector<Note> notes_;
};

// Reads the files through one line pipeline (two reading stages, the files
// in turn, with threads enough), then stores what was kept. With headers,
// the pipeline waits at each file's line 1 while on_header(file, line 1,
// parser) sets the parser for that file's rows (refusing a header it cannot
// take); without, line 1 is a row like the others (a parser that differs by
// file knows it by begin_file, core/line_pipeline.h). what: "CSV observation
// file". small_files: many files of a few blocks' lines each (ISD-Lite: a
// station a file), read in smaller parts and more batches ahead, so that a
// file's lines are still parsed side by side and the taker rarely waits.
template <class Parser, class OnHeader>
void ingest_row_files(Console& con, Warnings& warnings, General& general, SiteFields& sites,
                      StatFields& stat, const std::vector<TextFile*>& files, std::string_view what,
                      bool headers, Parser initial, OnHeader on_header, bool small_files = false) {
  RowCollector collector(general, what, stat.mixing_ratio);
  if (files.empty()) return collector.finish(con, warnings, general, sites, stat);
  PipelineShape shape;
  shape.readers = files.size() > 1 && worker_threads() >= 4 ? 2 : 1;
  shape.first_line_in_turn = headers;
  if (small_files) {
    shape.part_size = 4096;
    shape.batches_ahead = 8;
  }
  // A run may name more files than may be open at once (ISD-Lite: one per station).
  shape.open_when_reached = true;
  std::shared_ptr<const std::vector<std::string>> columns = initial.columns;
  LinePipeline<Parser> pipeline(files, shape, std::move(initial));
  std::size_t file = files.size();  // the file being taken
  bool first_seen = false;          // a line of it
  while (const auto* batch = pipeline.take()) {
    if (batch->file != file) {
      file = batch->file;
      first_seen = false;
      collector.begin_file(files[file]->name());
    }
    if (batch->end_of_file) {
      TextFile* f = files[file];
      if (batch->failed)
        fail_io(f->name(), headers && !first_seen ? "read the header line" : "read observation line");
      collector.end_file(warnings, !first_seen);
      f->close();
      continue;
    }
    first_seen = true;
    const auto parts = batch->parts();
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const auto& part = parts[k];
      // The line read in turn (a file's line 1) is the batch's last.
      const std::size_t taken = batch->paused && k + 1 == parts.size() ? part.lines.size() - 1
                                                                       : part.lines.size();
      long number = part.first_line;
      for (std::size_t i = 0; i < taken; ++i) collector.take(part.lines[i], number++, *columns);
    }
    if (!batch->paused) continue;
    Parser& parser = pipeline.parser();
    on_header(*files[file], parts.back().stop_line, parser);
    columns = parser.columns;
    pipeline.go_on();
  }
  collector.finish(con, warnings, general, sites, stat);
}

}  // namespace vz
