#include "reports/pairs_input.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <memory>
#include <unordered_map>

#include "core/calendar.h"
#include "core/failure.h"
#include "core/format.h"
#include "core/line_pipeline.h"
#include "core/memory.h"
#include "core/missing.h"
#include "core/text_file.h"
#include "core/tidy_text.h"
#include "reports/tidy_csv.h"

namespace vz {

namespace {

constexpr const char* kWhat = "pairs CSV file";

// Days before 1 January of year y >= 0 (year 0 a leap year).
int64_t days_before(int64_t y) { return 365 * y + (y + 3) / 4; }

// Where the columns a pool needs are in one file's rows.
struct ColumnMap {
  std::size_t fields = 0;  // fields of every row
  std::size_t time = 0, station = 0;
  bool has_role = false;  // the role column, written since runs have station roles
  std::size_t role = 0;
  std::array<std::size_t, kPairedArrays> values{};  // the store's order
  // The mixing ratio's columns, observed and predicted: files of runs before
  // it have none.
  bool has_mixing = false;
  std::array<std::size_t, 2> mixing{};
  std::vector<std::string> names;  // of the header, for messages
};

// A data row as the parsing stage gives it to the taker.
struct ParsedRow {
  int64_t hour = 0;  // local hour_index
  int32_t itzon = 0;
  std::string station;
  StationRole role = StationRole::none;
  PairedSet<float> values{};
  // The mixing ratio, observed and predicted; missing without its columns.
  std::array<float, 2> mixing{kMissing, kMissing};
  std::string error;  // why the row does not read; empty when it reads
};

// Parses rows side by side (core/line_pipeline.h); a copy per part.
struct PairsParser {
  using Result = ParsedRow;
  std::shared_ptr<const ColumnMap> columns;
  std::vector<std::string_view> fields;
  std::string unquoted;
  // The time text of the last row and what it gave: the rows of one hour follow each other.
  std::string last_time;
  int64_t last_hour = 0;
  int32_t last_itzon = 0;

  bool read(std::string_view line, ParsedRow& r) {
    const ColumnMap& c = *columns;
    if (!split_csv_line(line, fields, unquoted)) {
      r.error = "a quoted field does not close or has text after its closing quote";
      return true;
    }
    if (fields.size() != c.fields) {
      r.error = int_text(int64_t(fields.size())) + " fields where the header has " +
                int_text(int64_t(c.fields));
      return true;
    }
    const std::string_view time = fields[c.time];
    if (time != last_time) {
      int32_t y, d, h, z;
      if (!read_iso_hour(time, y, d, h, z)) {
        r.error = "the time \"" + std::string(time) + "\" is not YYYY-MM-DDTHH:00+HH:00";
        return true;
      }
      last_time.assign(time);
      last_hour = hour_index(y, d, h);
      last_itzon = z;
    }
    r.hour = last_hour;
    r.itzon = last_itzon;
    const std::string_view station = fields[c.station];
    if (station.empty()) {
      r.error = "the station is empty";
      return true;
    }
    r.station.assign(station);
    r.role = StationRole::none;
    if (c.has_role) {
      const std::string_view role = fields[c.role];
      if (role == "input") {
        r.role = StationRole::input;
      } else if (role == "independent") {
        r.role = StationRole::independent;
      } else if (!role.empty()) {
        r.error = "the role \"" + std::string(role) + "\" is not input, independent or empty";
        return true;
      }
    }
    for (std::size_t k = 0; k < kPairedArrays; ++k)
      if (!read_value(c, c.values[k], r.values[k], r)) return true;
    r.mixing = {kMissing, kMissing};
    if (c.has_mixing)
      for (std::size_t k = 0; k < 2; ++k)
        if (!read_value(c, c.mixing[k], r.mixing[k], r)) return true;
    return true;
  }
  // The value of column `column`, missing when empty; false with r.error
  // set naming the column when it is not a number.
  bool read_value(const ColumnMap& c, std::size_t column, float& value, ParsedRow& r) const {
    const std::string_view text = fields[column];
    if (text.empty()) {
      value = kMissing;
    } else if (!read_shortest(text, value) || !has_number_value(value)) {
      r.error = "the " + c.names[column] + " \"" + std::string(text) + "\" is not a number";
      return false;
    }
    return true;
  }
  // A value the store could hold: finite (a missing value is an empty field).
  static bool has_number_value(float v) { return v - v == 0.0f; }
};

// The header of a file: every required column by its name.
std::shared_ptr<const ColumnMap> read_header(const std::string& file, std::string_view header) {
  auto c = std::make_shared<ColumnMap>();
  std::vector<std::string_view> fields;
  std::string unquoted;
  if (!split_csv_line(header, fields, unquoted))
    refuse("VUZAduda: combine: " + file + " line 1: the header does not read as CSV");
  for (std::string_view f : fields) c->names.emplace_back(f);
  c->fields = fields.size();
  std::string missing;
  auto find = [&](const char* name) {
    const auto at = std::find(c->names.begin(), c->names.end(), name);
    if (at == c->names.end()) {
      missing += missing.empty() ? "" : ", ";
      missing += name;
      return std::size_t{0};
    }
    return std::size_t(at - c->names.begin());
  };
  c->time = find(kPairsTimeColumn);
  c->station = find(kPairsStationColumn);
  for (std::size_t k = 0; k < kPairedArrays; ++k) c->values[k] = find(kPairsValueColumns[k]);
  // Files of runs before station roles have no role column.
  const auto role = std::find(c->names.begin(), c->names.end(), kPairsRoleColumn);
  c->has_role = role != c->names.end();
  if (c->has_role) c->role = std::size_t(role - c->names.begin());
  if (!missing.empty())
    refuse("VUZAduda: combine: " + file + " is not a pairs CSV file of this tool (written by "
           "--pairs-csv): its header (line 1) lacks the columns " + missing);
  // The mixing ratio's columns, both or neither (files of earlier runs).
  std::array<bool, 2> has{};
  for (std::size_t k = 0; k < 2; ++k) {
    const auto at = std::find(c->names.begin(), c->names.end(), kPairsMixingColumns[k]);
    has[k] = at != c->names.end();
    if (has[k]) c->mixing[k] = std::size_t(at - c->names.begin());
  }
  if (has[0] != has[1])
    refuse("VUZAduda: combine: " + file + " line 1: the header has the column " +
           kPairsMixingColumns[has[0] ? 0 : 1] + " without " + kPairsMixingColumns[has[0] ? 1 : 0]);
  c->has_mixing = has[0];
  return c;
}

// Whether a header line names both of the mixing ratio's columns.
bool names_mixing_ratio(std::string_view header) {
  std::vector<std::string_view> fields;
  std::string unquoted;
  if (!split_csv_line(header, fields, unquoted)) return false;
  for (const char* name : kPairsMixingColumns)
    if (std::find(fields.begin(), fields.end(), std::string_view(name)) == fields.end())
      return false;
  return true;
}

// Refuses the first station-hour of a label given twice, naming both files.
void check_once(const PairsRun& run) {
  const std::size_t n = run.rows();
  if (n == 0) return;
  const auto [lo, hi] = std::minmax_element(run.hour.begin(), run.hour.end());
  const uint64_t span = uint64_t(*hi - *lo) + 1;
  const uint64_t nst = run.stations.size();
  auto file_of = [&](std::size_t row) {
    return std::size_t(std::upper_bound(run.file_first.begin(), run.file_first.end(), row) -
                       run.file_first.begin()) - 1;
  };
  auto refuse_twice = [&](std::size_t first, std::size_t again) {
    const std::size_t f1 = file_of(first), f2 = file_of(again);
    const int64_t line = int64_t(again - run.file_first[f2]) + 2;  // after the header
    std::string time;
    int32_t y, d, h;
    index_hour(run.hour[again], y, d, h);
    put_iso_hour(time, y, d, h, run.itzon);
    refuse("VUZAduda: combine: station " + run.stations[std::size_t(run.station[again])] +
           " at " + time + " is given twice under the label " + run.label + ": in " +
           run.files[f1] + " and again in " + run.files[f2] + " line " + int_text(line) +
           (f1 == f2 ? " (one file)" : "") + "; a label pools runs that do not overlap");
  };
  // One bit per station and hour while that is small; else the keys sorted.
  if (span <= (uint64_t{1} << 36) / std::max<uint64_t>(nst, 1)) {
    std::vector<uint64_t> seen((nst * span + 63) / 64, 0);
    for (std::size_t r = 0; r < n; ++r) {
      const uint64_t bit = uint64_t(run.station[r]) * span + uint64_t(run.hour[r] - *lo);
      uint64_t& word = seen[bit / 64];
      const uint64_t mask = uint64_t{1} << (bit % 64);
      if (word & mask) {
        for (std::size_t e = 0; e < r; ++e)
          if (run.station[e] == run.station[r] && run.hour[e] == run.hour[r]) refuse_twice(e, r);
      }
      word |= mask;
    }
    return;
  }
  std::vector<std::pair<uint64_t, std::size_t>> keys(n);
  for (std::size_t r = 0; r < n; ++r)
    keys[r] = {uint64_t(run.station[r]) * span + uint64_t(run.hour[r] - *lo), r};
  std::sort(keys.begin(), keys.end());
  std::size_t worst = n, worst_first = 0;
  for (std::size_t k = 1; k < n; ++k)
    if (keys[k].first == keys[k - 1].first && keys[k].second < worst) {
      worst = keys[k].second;
      worst_first = keys[k - 1].second;
    }
  if (worst < n) refuse_twice(worst_first, worst);
}

// Opens a file named on the command line, or fails naming it.
void open_pairs(TextFile& f, const std::string& path) {
  if (!f.open(path)) fail_io(path, std::string("cannot open ") + kWhat, errno);
}

}  // namespace

int64_t hour_index(int32_t year, int32_t day, int32_t hour) {
  return (days_before(year) + day - 1) * 24 + hour;
}

void index_hour(int64_t index, int32_t& year, int32_t& day, int32_t& hour) {
  const int64_t days = index / 24;
  int64_t y = days * 4 / 1461;
  while (y > 0 && days_before(y) > days) --y;
  while (days_before(y + 1) <= days) ++y;
  year = int32_t(y);
  day = int32_t(days - days_before(y) + 1);
  hour = int32_t(index % 24);
}

int64_t pairs_need(const std::vector<PairsFileArg>& files, const PairsRowBytes& bytes,
                   int64_t* lines_out) {
  int64_t lines = 0;
  // By label in the order first named: its lines, and whether a file gives
  // it the mixing ratio.
  std::vector<std::string> labels;
  std::vector<int64_t> label_lines;
  std::vector<bool> label_mixing;
  for (const PairsFileArg& a : files) {
    std::size_t k = std::size_t(std::find(labels.begin(), labels.end(), a.label) - labels.begin());
    if (k == labels.size()) {
      labels.push_back(a.label);
      label_lines.push_back(0);
      label_mixing.push_back(false);
    }
    const int64_t before = lines;
    TextFile f;
    open_pairs(f, a.path);
    LineBlock block;
    std::string_view line;
    // The header first: whether it names the mixing ratio's columns.
    const TextFile::Status head = f.next(line);
    if (head == TextFile::Status::error) fail_io(a.path, std::string("read ") + kWhat);
    if (head == TextFile::Status::ok) {
      ++lines;
      if (names_mixing_ratio(line)) label_mixing[k] = true;
    }
    while (head == TextFile::Status::ok) {
      if (f.next_block(block, std::size_t{1} << 22)) {
        lines += block.count();
        continue;
      }
      const TextFile::Status st = f.next(line);
      if (st == TextFile::Status::eof) break;
      if (st == TextFile::Status::error) fail_io(a.path, std::string("read ") + kWhat);
      ++lines;
    }
    label_lines[k] += lines - before;
  }
  if (lines_out != nullptr) *lines_out = lines;
  int64_t need = lines * bytes.row;
  for (std::size_t k = 0; k < labels.size(); ++k)
    if (label_mixing[k]) need += label_lines[k] * bytes.mixing;
  return need;
}

void weigh_pairs(const std::vector<PairsFileArg>& files, const PairsRowBytes& row_bytes) {
  int64_t lines = 0;
  const int64_t bytes = pairs_need(files, row_bytes, &lines);
  const LimitPassed c = tightest_limit_passed(memory_limits(), bytes);
  if (c.what != nullptr)
    refuse("VUZAduda: combine: " + int_text(lines) + " rows need " +
           int_text((bytes + (1 << 20) - 1) >> 20) + " MB of memory, more than " + c.what + ": " +
           int_text(c.limit >> 20) + " MB; combine fewer files at once");
}

std::vector<PairsRun> read_pairs_files(const std::vector<PairsFileArg>& files) {
  std::vector<PairsRun> runs;
  std::vector<std::unordered_map<std::string, int32_t>> ids;
  std::vector<bool> zone_set;
  std::vector<bool> with_mixing;  // some file of the label has the mixing ratio's columns
  for (const PairsFileArg& a : files) {
    std::size_t k = 0;
    while (k < runs.size() && runs[k].label != a.label) ++k;
    if (k == runs.size()) {
      runs.emplace_back().label = a.label;
      ids.emplace_back();
      zone_set.push_back(false);
      with_mixing.push_back(false);
    }
    PairsRun& run = runs[k];
    std::unordered_map<std::string, int32_t>& id = ids[k];
    run.files.push_back(a.path);
    run.file_first.push_back(run.rows());

    TextFile f;
    open_pairs(f, a.path);
    std::string_view header;
    const TextFile::Status st = f.next(header);
    if (st == TextFile::Status::error) fail_io(a.path, std::string("read ") + kWhat);
    if (st == TextFile::Status::eof)
      refuse("VUZAduda: combine: " + a.path + " is empty, not a pairs CSV file of this tool "
             "(written by --pairs-csv)");
    PairsParser parser;
    parser.columns = read_header(a.path, header);
    // The mixing ratio from the label's first file that has it on: the rows
    // before it have none.
    if (parser.columns->has_mixing && !with_mixing[k]) {
      with_mixing[k] = true;
      for (std::vector<float>& m : run.mixing) m.assign(run.rows(), kMissing);
    }
    const bool mixing = with_mixing[k];
    LinePipeline<PairsParser> pipeline({&f}, PipelineShape{}, std::move(parser));
    int32_t last_station = -1;
    while (const auto* batch = pipeline.take()) {
      if (batch->end_of_file) {
        if (batch->failed) fail_io(a.path, std::string("read ") + kWhat);
        break;
      }
      for (const auto& part : batch->parts()) {
        long number = part.first_line;
        for (const ParsedRow& r : part.lines) {
          if (!r.error.empty())
            refuse("VUZAduda: combine: " + a.path + " line " + int_text(int64_t(number)) +
                   ": the row does not read: " + r.error);
          if (!zone_set[k]) {
            run.itzon = r.itzon;
            zone_set[k] = true;
          } else if (r.itzon != run.itzon) {
            refuse("VUZAduda: combine: " + a.path + " line " + int_text(int64_t(number)) +
                   ": its time is at UTC" + (r.itzon < 0 ? "" : "+") + int_text(r.itzon) +
                   ", the label " + run.label + "'s rows before it at UTC" +
                   (run.itzon < 0 ? "" : "+") + int_text(run.itzon) +
                   "; a label pools runs of one time zone");
          }
          // The next row is most often the next station of the hour before.
          int32_t s;
          const int32_t guess = last_station + 1;
          if (guess >= 0 && std::size_t(guess) < run.stations.size() &&
              run.stations[std::size_t(guess)] == r.station) {
            s = guess;
          } else {
            const auto [at, added] = id.try_emplace(r.station, int32_t(run.stations.size()));
            if (added) {
              run.stations.push_back(r.station);
              run.roles.push_back(StationRole::none);
            }
            s = at->second;
          }
          if (run.roles[std::size_t(s)] == StationRole::none) run.roles[std::size_t(s)] = r.role;
          last_station = s;
          run.station.push_back(s);
          run.hour.push_back(r.hour);
          for (std::size_t v = 0; v < kPairedArrays; ++v) run.values[v].push_back(r.values[v]);
          if (mixing)
            for (std::size_t v = 0; v < 2; ++v) run.mixing[v].push_back(r.mixing[v]);
          ++number;
        }
      }
    }
    f.close();
  }
  for (PairsRun& run : runs) {
    run.file_first.push_back(run.rows());
    check_once(run);
    // A mixing ratio without a single value (runs without the pressure it
    // needs) is none: its statistics are those of a label without it, with
    // less to hold and to pool.
    const auto missing = [](float v) { return v == kMissing; };
    if (run.has_mixing_ratio() &&
        std::all_of(run.mixing[0].begin(), run.mixing[0].end(), missing) &&
        std::all_of(run.mixing[1].begin(), run.mixing[1].end(), missing))
      for (std::vector<float>& m : run.mixing) std::vector<float>().swap(m);
  }
  return runs;
}

}  // namespace vz
