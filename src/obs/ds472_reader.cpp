#include "obs/ds472_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"
#include "core/fields.h"
#include "core/format.h"
#include "core/line_pipeline.h"
#include "core/parallel.h"
#include "obs/humidity.h"
#include "obs/ingest.h"
#include "obs/plausibility.h"
#include "obs/record_ingest.h"

namespace vz {

namespace {

constexpr std::size_t kLineWidth = 512;
constexpr int32_t kMissingCode = 999;
constexpr int kNumValues = 38;
// Widths of tdlval(1..38), which follow the identifier from column 15 on.
constexpr int kWidths[kNumValues] = {2, 7, 8, 4, 3, 3, 3, 3, 3, 6, 3, 3, 3, 5, 4, 2, 3, 2, 3,
                                     2, 3, 2, 3, 2, 3, 2, 3, 5, 5, 5, 5, 3, 3, 3, 3, 5, 4, 5};

// What the run takes from a report.
struct Report {
  int32_t year, month, day, hour;
  char id[4];
  int32_t temperature, dewpoint, direction, speed;  // tdlval(5), (6), (11) and (12)
  std::string_view ident() const { return std::string_view(id, 4); }
};

// First column of each of the 38 values.
constexpr std::array<int, kNumValues + 1> value_columns() {
  std::array<int, kNumValues + 1> c{};
  c[1] = 15;
  for (int k = 2; k <= kNumValues; ++k) c[k] = c[k - 1] + kWidths[k - 2];
  return c;
}
constexpr std::array<int, kNumValues + 1> kColumns = value_columns();
constexpr int kLastColumn = 150;
static_assert(kColumns[kNumValues] + kWidths[kNumValues - 1] - 1 == kLastColumn);

// Every field of columns 1-150 must read, used or not. Where those columns
// hold digits and blanks alone every field reads, and only the values in
// use are read.
bool parse(std::string_view line, Report& r) {
  for (int c = 0; c < 4; ++c) r.id[c] = std::size_t(10 + c) < line.size() ? line[10 + c] : ' ';
  if (digits_and_blanks(line, 1, 10) && digits_and_blanks(line, kColumns[1], kLastColumn)) {
    r.year = plain_int_field(line, 1, 4);
    r.month = plain_int_field(line, 5, 2);
    r.day = plain_int_field(line, 7, 2);
    r.hour = plain_int_field(line, 9, 2);
    r.temperature = plain_int_field(line, kColumns[5], kWidths[4]);
    r.dewpoint = plain_int_field(line, kColumns[6], kWidths[5]);
    r.direction = plain_int_field(line, kColumns[11], kWidths[10]);
    r.speed = plain_int_field(line, kColumns[12], kWidths[11]);
    return true;
  }
  if (!read_int_field(line, 1, 4, r.year) || !read_int_field(line, 5, 2, r.month) ||
      !read_int_field(line, 7, 2, r.day) || !read_int_field(line, 9, 2, r.hour))
    return false;
  int32_t tdlval[kNumValues + 1] = {};
  for (int k = 1; k <= kNumValues; ++k)
    if (!read_int_field(line, kColumns[k], kWidths[k - 1], tdlval[k])) return false;
  r.temperature = tdlval[5];
  r.dewpoint = tdlval[6];
  r.direction = tdlval[11];
  r.speed = tdlval[12];
  return true;
}

float fahrenheit_to_celsius(int32_t f) { return float(f - 32) * 0.5555556f; }

// What one report line leaves for the ingest; the station identifier for the console.
struct LineResult : SourceLine {
  char id[4] = {' ', ' ', ' ', ' '};
};

// Reads report lines into results; a copy reads each part of a block. What
// it reads on every line is its own or in memory nothing writes meanwhile
// (not beside the storing thread's locals).
struct ReportParser {
  using Result = LineResult;
  const General* general;
  const SiteFields* sites;
  const NameIndex* known;
  WindTurn wind;
  LocalClock clock;
  bool mixing_ratio = false;  // the store has the mixing ratio's arrays (a tidy output)

  // Fills r, new; false on a line that does not read: the run ends there.
  bool read(std::string_view line, LineResult& r) {
    read_line(line.substr(0, std::min(kLineWidth, line.size())), r);
    return r.kind != LineResult::Kind::unread;
  }
  void read_line(std::string_view line, LineResult& r);
};

void ReportParser::read_line(std::string_view line, LineResult& r) {
  const General& g = *general;
  Report report;
  if (!parse(line, report)) {
    r.kind = LineResult::Kind::unread;
    return;
  }
  const ObsTime t = clock.at(report.year, report.month, report.day, report.hour);
  r.stamp = t.stamp;
  if (!in_period(g, t.stamp)) return;
  const int site = known->find(report.ident());
  r.kind = LineResult::Kind::unknown_site;
  if (site == 0) return;
  r.kind = LineResult::Kind::used;
  std::copy(report.id, report.id + 4, r.id);
  r.year = report.year;
  r.month = report.month;
  r.day = report.day;
  r.hhmm = report.hour * 100;
  ObsRecord& rec = r.record;
  rec.site = site;
  rec.hour_index = hour_index_of(t);
  rec.day_index = day_index_of(g, t);
  r.first_hour = t.stamp == g.ibegdat;

  // Temperature and dew point in whole degrees F, wind direction in degrees
  // and speed in knots; 999 where the report lacks them.
  const int32_t temperature = report.temperature, dewpoint = report.dewpoint;
  const int32_t direction = report.direction, speed = report.speed;
  if (speed != kMissingCode) r.to_check(Observed::speed, float(speed) * 0.5144f);
  if (direction != kMissingCode) r.to_check(Observed::direction, float(direction));
  ObsValues& v = rec.values;
  if (temperature != kMissingCode) {
    v.carried |= ObsValues::kT;
    v.t = fahrenheit_to_celsius(temperature) + 273.15f;
    r.to_check(Observed::temperature, v.t);
  }
  // The dew point alone for the mixing ratio of the tidy outputs; the
  // layout has no station pressure, so the model's surface pressure serves.
  if (dewpoint != kMissingCode && mixing_ratio) {
    v.carried |= ObsValues::kD;
    v.d = fahrenheit_to_celsius(dewpoint);
  }
  if (temperature != kMissingCode && dewpoint != kMissingCode) {
    const float tc = fahrenheit_to_celsius(temperature);
    const float td = fahrenheit_to_celsius(dewpoint);
    v.carried |= ObsValues::kQ;
    v.q = dewpoint_humidity(tc, td);
    r.to_check(Observed::humidity, v.q);
  }
  if (direction != kMissingCode && direction <= 360 && speed != kMissingCode && direction != 0 &&
      speed != 0) {
    const float knots = float(speed);
    const float angle = wind.angle(float(direction), sites->xlatlist(site), sites->ylonlist(site));
    v.carried |= ObsValues::kU | ObsValues::kV;
    // This format's float order: the knots turned, then made m/s.
    v.u = -(std::sin(angle) * knots * 0.5144f);
    v.v = -(std::cos(angle) * knots * 0.5144f);
  }
}

// What is DS472's own in the ingest: its texts and its merge rule.
struct Ds472Format {
  using Parser = ReportParser;
  // A later report of a station-hour overwrites only what it carries.
  static constexpr MergeRule merge = MergeRule::carried_only;
  std::string_view noun = "record";
  std::string_view bounds_hint = "check that the fields of its records are in their columns";
  std::string file_text(const std::string& name) const { return "the DS472 report file " + name; }
  [[noreturn]] void unread(Console& con, long number, std::string_view line,
                           const std::string& name) const {
    con.write({"Error Reading DS472 File "});
    con.write({" At record number ", int32_t(number)});
    con.write({fixed_text(line.substr(0, std::min(kLineWidth, line.size())), kLineWidth)});
    stop_plain("record " + int_text(number) + " of " + file_text(name) +
               " does not read; check that its fields in columns 1-150 are numbers in their "
               "columns");
  }
  void first_hour(Console& con, const LineResult& r) const {
    con.write({"Processing data for ", fixed_text(std::string_view(r.id, 4), 15), r.record.site,
               r.record.hour_index, r.record.day_index});
  }
};

}  // namespace

void readtdl(Console& con, Warnings& warnings, const General& general, const Domain& domain,
             const SiteFields& sites, StatFields& stat, const std::vector<TextFile*>& reportfiles) {
  const auto known = std::make_unique<const NameIndex>(index_names(sites.namsit, general.nsite));
  // The files are read on a stage of their own (two, the files in turn,
  // with threads enough), their lines parsed in parts side by side, and the
  // results go into the store here, in file order. Reading ahead of the
  // store reads nothing twice and writes nothing: a failure, here or while
  // reading, ends the run at its turn.
  PipelineShape shape;
  shape.readers = worker_threads() >= 4 ? 2 : 1;
  // A run may name more report files than may be open at once.
  shape.open_when_reached = true;
  ingest_catalog_files(con, warnings, general, sites, stat, reportfiles, shape,
                       ReportParser{&general, &sites, known.get(), WindTurn(domain),
                                    LocalClock(general.itzon), stat.has_mixing_ratio()},
                       Ds472Format{});
}

}  // namespace vz
