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
#include "core/parallel.h"
#include "obs/local_time.h"
#include "obs/plausibility.h"
#include "obs/wind.h"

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

// Saturation vapour pressure over water, hPa (Tetens).
float saturation_pressure(float c) {
  return 6.1078f * std::pow(10.0f, 7.5f * c / (c + 237.5f));
}

}  // namespace

namespace {

// What one report line leaves for the store, worked out apart from the
// others: lines are read side by side, and their results applied in file
// order.
struct LineResult {
  enum class Kind : uint8_t { unread, outside, unknown_site, used } kind = Kind::outside;
  bool first_hour = false;  // the period's first hour: the console says so
  bool has_t = false, has_q = false, has_wind = false;
  uint8_t out_of_bounds = 0;  // bit q set: the value of Observed q lies outside its bounds
  char id[4] = {' ', ' ', ' ', ' '};  // the station identifier, for the console
  int32_t year = 0, month = 0, day = 0, hour = 0;  // as the report gives them (UTC)
  int32_t speed = 0, direction = 0;                // knots and degrees, 999 missing
  int32_t site = 0, hour_index = 0, day_index = 0;
  int64_t stamp = 0;  // local time
  float t = 0, q = 0, u = 0, v = 0;
};

constexpr uint8_t bit_of(Observed q) { return uint8_t(1u << unsigned(q)); }

// Reads report lines, on one thread. Most lines share their time with the
// line before, whose local time is kept.
struct LineReader {
  const General& general;
  const Domain& domain;
  const SiteFields& sites;
  const NameIndex& known;
  float degrees_per_radian;
  bool have_time = false;
  int32_t year = 0, month = 0, day = 0, hour = 0;  // the report time last converted
  ObsTime local{0, 0, 0, 0};                       // and its local time

  LineResult read(std::string_view line);
  const ObsTime& local_time(const Report& r) {
    if (!have_time || r.year != year || r.month != month || r.day != day || r.hour != hour) {
      local = obs_local_time(r.year, r.month, r.day, r.hour, general.itzon);
      year = r.year, month = r.month, day = r.day, hour = r.hour;
      have_time = true;
    }
    return local;
  }
};

LineResult LineReader::read(std::string_view line) {
  LineResult r;
  Report report;
  if (!parse(line, report)) {
    r.kind = LineResult::Kind::unread;
    return r;
  }
  const ObsTime t = local_time(report);
  r.stamp = t.stamp;
  if (t.stamp < general.ibegdat || t.stamp > general.ienddat) return r;
  const int site = known.find(report.ident());
  r.kind = LineResult::Kind::unknown_site;
  if (site == 0) return r;
  r.kind = LineResult::Kind::used;
  std::copy(report.id, report.id + 4, r.id);
  r.year = report.year;
  r.month = report.month;
  r.day = report.day;
  r.hour = report.hour;
  r.site = site;
  r.hour_index = t.hour + 1;
  r.day_index = t.day - general.ibegday + 1;
  r.first_hour = t.stamp == general.ibegdat;

  // Temperature and dew point in whole degrees F, wind direction in degrees
  // and speed in knots; 999 where the report lacks them.
  const int32_t temperature = report.temperature, dewpoint = report.dewpoint;
  const int32_t direction = report.direction, speed = report.speed;
  r.speed = speed;
  r.direction = direction;
  if (speed != kMissingCode && BoundsTally::outside(Observed::speed, float(speed) * 0.5144f))
    r.out_of_bounds |= bit_of(Observed::speed);
  if (direction != kMissingCode && BoundsTally::outside(Observed::direction, float(direction)))
    r.out_of_bounds |= bit_of(Observed::direction);
  if (temperature != kMissingCode) {
    r.has_t = true;
    r.t = fahrenheit_to_celsius(temperature) + 273.15f;
    if (BoundsTally::outside(Observed::temperature, r.t))
      r.out_of_bounds |= bit_of(Observed::temperature);
  }
  if (temperature != kMissingCode && dewpoint != kMissingCode) {
    const float tc = fahrenheit_to_celsius(temperature);
    const float td = fahrenheit_to_celsius(dewpoint);
    r.has_q = true;
    r.q = saturation_pressure(td) * 100.0f / saturation_pressure(tc);
    if (BoundsTally::outside(Observed::humidity, r.q)) r.out_of_bounds |= bit_of(Observed::humidity);
  }
  if (direction != kMissingCode && direction <= 360 && speed != kMissingCode && direction != 0 &&
      speed != 0) {
    const float knots = float(speed);
    const float angle =
        grid_direction(float(direction), sites.xlatlist(site), sites.ylonlist(site), domain) / degrees_per_radian;
    r.has_wind = true;
    r.u = -(std::sin(angle) * knots * 0.5144f);
    r.v = -(std::cos(angle) * knots * 0.5144f);
  }
  return r;
}

constexpr std::size_t kBlockSize = 1 << 20;    // bytes of lines read at a time
constexpr std::size_t kPieceSize = 32 * 1024;  // bytes of lines one thread reads at a time

// Text read from the report files, in file order: a block of whole lines, a
// line read alone (one not held whole in a block), or the end of a file.
struct TextPiece {
  std::size_t file = 0;  // index among the report files
  bool end_of_file = false;
  LineBlock block;
  std::string single;  // the line read alone, when `alone`
  bool alone = false;
};

// The results of a part of a piece of text, read on its own.
struct ReadPart {
  std::vector<LineResult> lines;
  std::string first_unread;  // the text of its first unread line, for the console
};

// The results of a piece of text, in parts read side by side.
struct ReadPiece {
  std::size_t file = 0;
  bool end_of_file = false;
  std::vector<ReadPart> parts;
};

// Reads the lines of text (each with its LF) into a part.
void read_part(std::string_view text, ReadPart& part, LineReader reader) {
  part.lines.clear();
  part.first_unread.clear();
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t nl = text.find('\n', at);
    std::size_t len = nl - at;
    if (len > 0 && text[nl - 1] == '\r') --len;
    const std::string_view line = text.substr(at, std::min(kLineWidth, len));
    at = nl + 1;
    part.lines.push_back(reader.read(line));
    if (part.lines.back().kind == LineResult::Kind::unread) {
      part.first_unread.assign(line);
      return;  // the run ends there
    }
  }
}

}  // namespace

void readtdl(Console& con, Warnings& warnings, const General& general, const Domain& domain,
             const SiteFields& sites, StatFields& stat, TextFile& reportfile) {
  readtdl(con, warnings, general, domain, sites, stat, std::vector<TextFile*>{&reportfile});
}

void readtdl(Console& con, Warnings& warnings, const General& general, const Domain& domain,
             const SiteFields& sites, StatFields& stat, const std::vector<TextFile*>& reportfiles) {
  const NameIndex known = index_names(sites.namsit, general.nsite);
  const LineReader line_reader{general, domain, sites, known, deg_per_rad()};

  // Three stages side by side: the files are read on threads of their own
  // (the files in turn on each of them, with more than one), the lines read
  // are parsed on others, and their results go into the store here, in file
  // order. Reading ahead of the store reads nothing twice and writes
  // nothing: a failure, here or while reading, ends the run at its turn.
  const std::size_t nreaders = worker_threads() >= 4 ? 2 : 1;
  std::vector<std::size_t> reading(nreaders);  // the file each reading stage is in
  std::vector<std::unique_ptr<MadeAhead<TextPiece>>> texts;
  for (std::size_t k = 0; k < nreaders; ++k) {
    reading[k] = k;
    texts.push_back(std::make_unique<MadeAhead<TextPiece>>(3, [&, k](TextPiece& p) {
      if (reading[k] >= reportfiles.size()) return false;
      TextFile& f = *reportfiles[reading[k]];
      p.file = reading[k];
      p.end_of_file = p.alone = false;
      if (f.next_block(p.block, kBlockSize)) return true;
      std::string_view raw;
      if (f.next(raw) == TextFile::Status::ok) {
        p.alone = true;
        p.single.assign(raw);
        return true;
      }
      p.end_of_file = true;  // a file that does not read ends as at its end
      reading[k] += nreaders;
      return true;
    }));
  }
  std::size_t parsing = 0;  // the file the parsing stage is in
  MadeAhead<ReadPiece> parsed(2, [&](ReadPiece& r) {
    if (parsing == reportfiles.size()) return false;
    const TextPiece* p = texts[parsing % nreaders]->take();
    if (p == nullptr) return false;
    if (p->end_of_file) ++parsing;
    r.file = p->file;
    r.end_of_file = p->end_of_file;
    if (p->end_of_file) {
      r.parts.clear();
      return true;
    }
    if (p->alone) {
      // A line read alone is as next() gave it.
      r.parts.resize(1);
      ReadPart& part = r.parts[0];
      const std::string_view line = std::string_view(p->single).substr(0, kLineWidth);
      part.lines.assign(1, LineReader(line_reader).read(line));
      part.first_unread.assign(line);
      return true;
    }
    const std::string_view t = p->block.text();
    // Parts split at line ends, each read on its own.
    const std::size_t nparts = std::max<std::size_t>(1, t.size() / kPieceSize);
    std::vector<std::size_t> starts(nparts + 1, t.size());
    starts[0] = 0;
    for (std::size_t k = 1; k < nparts; ++k) {
      const std::size_t nl = t.find('\n', std::max(starts[k - 1], k * t.size() / nparts));
      starts[k] = nl == std::string_view::npos ? t.size() : nl + 1;
    }
    r.parts.resize(nparts);
    parallel_for(nparts, 1, [&](std::size_t b, std::size_t e) {
      for (std::size_t k = b; k < e; ++k)
        read_part(t.substr(starts[k], starts[k + 1] - starts[k]), r.parts[k], line_reader);
    });
    return true;
  });

  // What each file keeps from its first record to its last.
  long record_number = 0;
  long records_in_period = 0;
  int64_t first_stamp = 0;  // local stamp of the first record
  BoundsTally bounds;
  while (const ReadPiece* piece = parsed.take()) {
    TextFile& reportfile = *reportfiles[piece->file];
    if (piece->end_of_file) {
      bounds.report(sites, warnings, "check that the fields of its records are in their columns");
      // A file that is empty, or whose records all lie outside the period,
      // gives nothing: most often a wrong file, period or time zone.
      const std::string file = "the DS472 report file " + reportfile.name();
      if (record_number == 0)
        warnings.warn(kWarnNoData, file + " is empty");
      else if (records_in_period == 0)
        warnings.warn(kWarnNoData, file + " has no record inside the period (" +
                                       int_text(general.ibegdat) + " to " +
                                       int_text(general.ienddat) +
                                       ", local standard time); its first record is at local " +
                                       int_text(first_stamp) + " with the time zone " +
                                       int_text(general.itzon));
      reportfile.close();
      record_number = records_in_period = 0;
      first_stamp = 0;
      bounds = BoundsTally();
      continue;
    }
    for (const ReadPart& part : piece->parts)
      for (const LineResult& r : part.lines) {
        ++record_number;
        if (r.kind == LineResult::Kind::unread) {
          con.write({"Error Reading DS472 File "});
          con.write({" At record number ", int32_t(record_number)});
          con.write({fixed_text(part.first_unread, kLineWidth)});
          stop_plain();
        }
        if (record_number == 1) first_stamp = r.stamp;
        if (r.kind == LineResult::Kind::outside) continue;
        ++records_in_period;
        if (r.kind != LineResult::Kind::used) continue;
        if (r.first_hour)
          con.write({"Processing data for ", fixed_text(std::string_view(r.id, 4), 15), r.site,
                     r.hour_index, r.day_index});
        if (!store_has(stat, r.site, r.hour_index, r.day_index)) continue;

        if (r.out_of_bounds != 0) {
          const auto when = [&] {
            return utc_text(r.year, r.month, r.day, r.hour * 100) + ", record " +
                   int_text(record_number) + " of " + reportfile.name();
          };
          if (r.speed != kMissingCode)
            bounds.check(r.site, Observed::speed, float(r.speed) * 0.5144f, when);
          if (r.direction != kMissingCode)
            bounds.check(r.site, Observed::direction, float(r.direction), when);
          if (r.has_t) bounds.check(r.site, Observed::temperature, r.t, when);
          if (r.has_q) bounds.check(r.site, Observed::humidity, r.q, when);
        }
        if (r.has_t) stat.tobs(r.site, r.hour_index, r.day_index) = r.t;
        if (r.has_q) stat.qobs(r.site, r.hour_index, r.day_index) = r.q;
        if (r.has_wind) {
          stat.uobs(r.site, r.hour_index, r.day_index) = r.u;
          stat.vobs(r.site, r.hour_index, r.day_index) = r.v;
        }
      }
  }
}

}  // namespace vz
