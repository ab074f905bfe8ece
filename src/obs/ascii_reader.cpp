#include "obs/ascii_reader.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"
#include "core/fields.h"
#include "core/format.h"
#include "core/free_reader.h"
#include "core/numbers.h"
#include "core/parallel.h"
#include "obs/grid_position.h"
#include "obs/local_time.h"
#include "obs/plausibility.h"
#include "obs/wind.h"

namespace vz {

namespace {

constexpr int32_t kMarker = 999999;
constexpr std::size_t kLineWidth = 200;
constexpr std::size_t kVarLineWidth = 40;
constexpr int64_t kScanListBound = 100000;
constexpr std::size_t kBlockSize = 1 << 20;  // bytes of lines read ahead at a time

const char* const kVarNames[kObsVarCount] = {"WINDSPEED", "WIND_DIRECTION", "TEMPERATURE",
                                             "MIX_RATIO", "DEWPOINT",       "REL_HUMIDITY",
                                             "STN_PRES"};
// The units each variable allows; a cell's position is its unit code, and an
// empty units text takes the first empty cell.
const char* const kUnitCells[kObsVarCount][4] = {
    {"m/s", "knots", "mph", "km/hr"}, {"deg", "", "", ""}, {"C", "F", "K", ""},
    {"g/g", "kg/kg", "g/kg", ""},     {"C", "F", "K", ""}, {"%", "fraction", "", ""},
    {"Pa", "mb", "in", ""}};

// The first n characters of s (all of a shorter s).
std::string_view cut(std::string_view s, std::size_t n) {
  return s.substr(0, std::min(n, s.size()));
}

// "what at line N" for a read-failure diagnostic.
std::string at_line(std::string_view what, long line_number) {
  std::string s(what);
  s += " at line ";
  s += int_text(line_number);
  return s;
}

// A list-directed read from the file goes on to the next lines.
bool next_file_line(void* file, std::string_view& line) {
  TextFile* f = static_cast<TextFile*>(file);
  if (f->next(line) != TextFile::Status::ok) return false;
  line = cut(line, kLineWidth);
  return true;
}

// The text from the first non-blank character after the line's first blank,
// as a value of 20 characters; all blanks when there is none.
std::string units_text(std::string_view line) {
  std::size_t p = line.find(' ');
  if (p != std::string_view::npos) p = line.find_first_not_of(' ', p);
  if (p == std::string_view::npos) return std::string(20, ' ');
  return fixed_text(line.substr(p), 20);
}

// The variable a name stands for, -1 for a name the reader does not know.
int variable_of(std::string_view name) {
  for (int k = 0; k < kObsVarCount; ++k)
    if (same_text(name, kVarNames[k])) return k;
  return -1;
}

// The unit code of a units text for a variable, 0 when it is not allowed.
int unit_code(int var, std::string_view units) {
  for (int j = 0; j < 4; ++j)
    if (same_text(units, kUnitCells[var][j])) return j + 1;
  return 0;
}

void apply_dependencies(Console& con, ObsSection& section) {
  auto& f = section.ifound;
  if (f[kWindSpeed] == 0 && f[kWindDirection] == 0) con.write({"WINDS WILL NOT BE PROCESSED"});
  if (f[kWindSpeed] != 0 && f[kWindDirection] == 0) {
    f[kWindSpeed] = 0;
    con.write({"Wind speed requires direction"});
    con.write({"WINDS WILL NOT BE PROCESSED"});
  }
  if (f[kWindDirection] != 0 && f[kWindSpeed] == 0) {
    f[kWindDirection] = 0;
    con.write({"Wind direction requires speed"});
    con.write({"WINDS WILL NOT BE PROCESSED"});
  }
  if (f[kTemperature] == 0) con.write({"TEMPERATURE WILL NOT BE PROCESSED"});
  if (f[kMixRatio] == 0 && f[kDewpoint] == 0 && f[kRelHumidity] == 0)
    con.write({"HUMIDITY WILL NOT BE PROCESSED"});
  if (f[kRelHumidity] == 0 && f[kDewpoint] != 0 && f[kStnPres] == 0) {
    f[kDewpoint] = 0;
    con.write({"Dewpoint requires station pressure"});
    con.write({"HUMIDITY WILL NOT BE PROCESSED"});
  }
}

float speed_ms(float v, int32_t code) {
  switch (code) {
    case 2: return v * 0.5144444f;
    case 3: return v * 0.44704f;
    case 4: return v * 0.2777778f;
    default: return v;
  }
}

float temperature_k(float v, int32_t code) {
  switch (code) {
    case 1: return v + 273.15f;
    case 2: return (v - 32.0f) * 5.0f * 0.11111111f + 273.15f;
    default: return v;
  }
}

float humidity_percent(float v, int32_t code) { return code == 2 ? v * 100.0f : v; }

[[noreturn]] void no_sites_found(Console& con) {
  con.write({"No OBS sites found, STOPPING"});
  stop_plain();
}

// One step of a pass over the file, in file order: a section header, a line
// of the period whose local hour differs from the line before it in the
// period (or the first such line), or a line in use.
struct Step {
  enum class Kind { header, hour, line } kind = Kind::line;
  int index = 0;               // header: its number among the headers met, 0-based
  ObsTime time{0, 0, 0, 0};    // hour: the line's local time
  int32_t id = 0;              // line: the station's number in order of first appearance
  std::string_view name;       // line: the station name, 15 characters
  float obs[4] = {0, 0, 0, 0};  // line: u, v, temperature, humidity for the store
  bool replayed = false;       // kept from an earlier pass, not read now
  int32_t note = -1;           // line: its values outside bounds, when it has any
};

// A line's values outside physical bounds, for the filling pass's warnings.
struct BoundsNote {
  uint8_t quantities = 0;  // bit q set: Observed q lies outside
  float value[4] = {0, 0, 0, 0};
  // The line's time and place as the warning gives them, in whens; only a
  // station's first line outside the bounds of a quantity in its pass needs
  // it (-1 for the others: they are only counted).
  int32_t when = -1;
};

// A station as its first line in use gave it.
struct FirstSeen {
  std::string name;
  GridPos pos;
  float lat, lon;
};

// The file read line by line, with everything the passes keep from line to
// line. The values of a data line persist, even from one pass to the next: a
// null value in the file keeps the one of the line before.
//
// Each line is read once. While every data line is plain (FreeReader alone
// could not tell whether a value was null), the steps are kept, so that a
// restarted counting pass and the filling pass replay them rather than read
// the file again: a plain line reads the same whatever came before it. After
// a line that is not plain, a pass that must start again reads the file again
// with the values carried over, as it always did. The lines come in blocks
// read ahead on a thread of their own, their plain data lines parsed side by
// side; everything that depends on the lines before (site numbers, hours,
// headers, the lines that are not plain) happens in file order.
struct ObsLines {
  ObsLines(Console& c, Warnings& w, const General& g, const Domain& d, TextFile& f)
      : con(c), warnings(w), general(g), domain(d), file(f), place(d) {}
  Console& con;
  Warnings& warnings;
  const General& general;
  const Domain& domain;
  TextFile& file;
  ObsSection section;
  bool have_section = false;  // a header has been met in this pass

  int32_t first_value = 0;  // the marker or the year, read on its own first
  int32_t year = 0, month = 0, day = 0, hhmm = 0;  // UTC date and time of the data line
  std::string name = std::string(15, ' ');
  float lat = 0.0f, lon = 0.0f;  // degrees north and east
  std::vector<float> values;     // the section's values 1..nval at [0..nval-1]
  std::vector<std::string_view> tokens;

  // For the warning about a file without data in the period, counted from
  // the top of the file.
  long data_lines = 0;       // data lines read
  long lines_in_period = 0;  // of them, those inside the period
  int64_t first_stamp = 0;   // local stamp of the first data line
  BoundsTally bounds;        // filling pass: values outside physical bounds
  std::vector<BoundsNote> notes;  // of the lines with values outside bounds
  std::vector<std::string> whens;
  std::vector<uint8_t> outside_met;  // by station number: quantities met outside in this pass

  NameIndex requested;  // the listed stations, when general lists them
  GridPlacement place;  // the grid position of a latitude and longitude
  const float degrees_per_radian = deg_per_rad();

  bool plain = true;         // every data line so far was plain
  bool started = false;      // a line of the period has been met in this pass
  int64_t prev_stamp = 0;    // local stamp of the pass's last line in the period
  bool have_pending = false;  // a line step waits behind an hour step
  Step pending;

  NameIndex ids;                     // station number by name, in order of first appearance
  std::vector<FirstSeen> first_seen;  // by station number - 1
  std::vector<std::string> header_lines;  // console text of each header met

  // The steps of the passes so far, kept while the lines are plain: a line's
  // station number and store values, or -(number of an hour or header step).
  struct Kept {
    int32_t id;
    float obs[4];
  };
  static constexpr std::size_t kChunk = std::size_t(1) << 16;
  std::vector<std::vector<Kept>> kept;  // in chunks: no copying as it grows
  std::vector<Step> events;             // the hour and header steps
  std::vector<std::pair<std::size_t, int32_t>> kept_notes;  // kept line step, its note
  std::size_t nkept = 0;
  bool kept_whole_pass = false;         // the kept steps run to the pass's end

  void keep(const Step& s) {
    if (nkept % kChunk == 0) {
      kept.emplace_back();
      kept.back().reserve(kChunk);
    }
    Kept k{};
    if (s.kind == Step::Kind::line) {
      k.id = s.id;
      std::copy(s.obs, s.obs + 4, k.obs);
      if (s.note >= 0) kept_notes.emplace_back(nkept, s.note);
    } else {
      events.push_back(s);
      k.id = -int32_t(events.size());
    }
    kept.back().push_back(k);
    ++nkept;
  }
  std::size_t note_cursor = 0;
  Step kept_step(std::size_t i) {
    // Replays go through the steps in order: the notes follow with a cursor.
    if (i == 0) note_cursor = 0;
    const Kept& k = kept[i / kChunk][i % kChunk];
    Step s;
    if (k.id < 0) {
      s = events[std::size_t(-k.id - 1)];
      s.replayed = true;
      return s;
    }
    s.replayed = true;
    s.kind = Step::Kind::line;
    s.id = k.id;
    s.name = first_seen[std::size_t(k.id - 1)].name;
    std::copy(k.obs, k.obs + 4, s.obs);
    if (note_cursor < kept_notes.size() && kept_notes[note_cursor].first == i)
      s.note = kept_notes[note_cursor++].second;
    return s;
  }
  void forget_kept() {
    const bool had = !kept.empty();
    kept.clear();
    kept.shrink_to_fit();
    events.clear();
    kept_notes.clear();
    nkept = 0;
    kept_whole_pass = false;
    // The kept steps can be as large as the store: give their memory back
    // to the system rather than keep it for nothing.
    if (had) malloc_trim(0);
  }

  // Starts a pass from the top of the file.
  void rewind() {
    sync_members();
    stop_reading();
    block.reset();
    block_at = 0;
    file.rewind();
    data_lines = lines_in_period = 0;
    outside_met.assign(outside_met.size(), 0);
    have_section = false;
    started = false;
    have_pending = false;
  }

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
  };
  LineFields current;  // the data line read in turn last
  const LineFields* in_use_fields = &current;  // the line in use met last, until the next step

  // A block of lines read ahead of the passes; their data lines are read side
  // by side. A block ends after a line whose first value is not a plain
  // integer or is the marker: that line is read when its turn comes, as are
  // the data lines that are not plain.
  struct BlockLine {
    const char* text;      // in the file's buffer, valid until the file is next read
    std::size_t size;
    long number;           // line number in the file
    enum class Kind : uint8_t { read, in_turn, last } kind;
  };
  // A block: its lines' text (its own copy, so that the file can be read on
  // meanwhile), the lines, and the fields of those read ahead.
  struct Block {
    LineBlock whole;   // the lines read many at a time, in storage of their own
    std::string text;  // a line read alone
    std::vector<BlockLine> lines;
    std::vector<LineFields> fields;  // kind read: the line's fields, by position
    TextFile::Status after = TextFile::Status::ok;  // how the file went on after it
    // A read that failed ahead (a line past the length bound): the run fails
    // when the passes reach the block, on their own thread, as a read in turn.
    std::exception_ptr failure;
  };
  std::unique_ptr<Block> block;  // the block the passes take their lines from
  std::size_t block_at = 0;
  const BlockLine* stale = nullptr;  // a line read ahead whose values the members lack

  static std::string_view text_of(const BlockLine& b) {
    return std::string_view(b.text, b.size);
  }

  // The members (values carried from line to line) as the line read last left them.
  void sync_members() {
    if (stale == nullptr) return;
    const std::string_view line = text_of(*stale);
    const std::size_t want = 8 + 2 * std::size_t(std::max<int32_t>(section.nval, 0));
    if (tokens.size() < want) tokens.resize(want);
    split_plain(line, tokens.data(), want);
    read_plain(tokens.data(), year, month, day, hhmm, name, lat, lon, values.data());
    first_value = year;
    stale = nullptr;
  }

  // Blocks are read ahead on a thread of their own while the passes take the
  // ones before them. The reading waits after a block that ends at a line
  // read in turn (a header goes on reading the file itself) or where the
  // file ends, until the passes are past that line; it stops at the end of a
  // pass and when the file is read again from the top.
  std::mutex ahead_m;
  std::condition_variable ahead_changed;
  std::deque<std::unique_ptr<Block>> ready;  // read ahead, in file order
  std::vector<std::unique_ptr<Block>> spare;
  bool ahead_waits = false, ahead_stop = false;
  std::thread ahead;

  ~ObsLines() { stop_reading(); }

  void start_reading() {
    if (ahead.joinable()) return;
    ahead_stop = ahead_waits = false;
    ahead = std::thread([this] { read_ahead(); });
  }
  void stop_reading() {
    if (!ahead.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(ahead_m);
      ahead_stop = true;
    }
    ahead_changed.notify_all();
    ahead.join();
    for (auto& b : ready) spare.push_back(std::move(b));
    ready.clear();
  }
  // The blocks' memory given back once no pass reads the file again (the
  // filling pass replays the kept steps): it would stand beside the store.
  void release_blocks() {
    stop_reading();
    sync_members();
    block.reset();
    block_at = 0;
    spare.clear();
    in_use_fields = &current;
  }
  void resume_reading() {
    {
      std::lock_guard<std::mutex> lock(ahead_m);
      ahead_waits = false;
    }
    ahead_changed.notify_all();
  }
  void read_ahead() {
    for (;;) {
      std::unique_ptr<Block> b;
      {
        std::unique_lock<std::mutex> lock(ahead_m);
        ahead_changed.wait(lock, [&] { return ahead_stop || (!ahead_waits && ready.size() < 2); });
        if (ahead_stop) return;
        if (!spare.empty()) {
          b = std::move(spare.back());
          spare.pop_back();
        }
      }
      if (!b) b = std::make_unique<Block>();
      b->failure = nullptr;
      try {
        read_block(*b);
      } catch (...) {
        b->failure = std::current_exception();  // carried to the passes, not handled
      }
      const bool wait = b->failure || b->after != TextFile::Status::ok ||
                        (!b->lines.empty() && b->lines.back().kind == BlockLine::Kind::last);
      {
        std::lock_guard<std::mutex> lock(ahead_m);
        ready.push_back(std::move(b));
        if (wait) ahead_waits = true;
      }
      ahead_changed.notify_all();
    }
  }
  // The next block read ahead; the one before goes back to be filled again.
  void next_block() {
    sync_members();
    start_reading();
    std::unique_ptr<Block> next;
    {
      std::unique_lock<std::mutex> lock(ahead_m);
      ahead_changed.wait(lock, [&] { return !ready.empty(); });
      next = std::move(ready.front());
      ready.pop_front();
      if (block) spare.push_back(std::move(block));
    }
    ahead_changed.notify_all();
    block = std::move(next);
    block_at = 0;
    if (block->failure) std::rethrow_exception(std::exchange(block->failure, nullptr));
  }

  // Whether a line's first value is a plain integer other than the marker
  // (digits alone, blank after them): a data line the block may read ahead.
  static bool plain_year_first(std::string_view line) {
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    int32_t v = 0;
    int digits = 0;
    for (; p < end && is_digit(*p) && digits < 9; ++p, ++digits) v = v * 10 + (*p - '0');
    return digits > 0 && (p == end || *p == ' ' || *p == '\t') && v != kMarker;
  }

  // Reads a block from the file and its plain data lines side by side.
  void read_block(Block& b) {
    b.text.clear();
    b.lines.clear();
    b.after = TextFile::Status::ok;
    if (file.next_block(b.whole, kBlockSize)) {
      // Lines read into the block's own storage (the file is read on
      // meanwhile), split in pieces side by side; those after a line the
      // block must end at go back to the file.
      const long count = b.whole.count();
      const long before = b.whole.first_line() - 1;
      const std::string_view text = b.whole.text();
      const std::size_t npieces = std::clamp<std::size_t>(text.size() / 16384, 1, 16);
      std::vector<std::size_t> starts(npieces + 1, text.size());
      starts[0] = 0;
      for (std::size_t p = 1; p < npieces; ++p) {
        const std::size_t nl = text.find('\n', std::max(starts[p - 1], p * text.size() / npieces));
        starts[p] = nl == std::string_view::npos ? text.size() : nl + 1;
      }
      std::vector<std::vector<BlockLine>> pieces(npieces);
      parallel_for(npieces, 1, [&](std::size_t first, std::size_t end) {
        for (std::size_t p = first; p < end; ++p)
          for (std::size_t at = starts[p]; at < starts[p + 1];) {
            const std::size_t nl = text.find('\n', at);
            std::size_t len = nl - at;
            if (len > 0 && text[nl - 1] == '\r') --len;
            const std::string_view line = cut(text.substr(at, len), kLineWidth);
            at = nl + 1;
            const bool data = plain_year_first(line);
            pieces[p].push_back({line.data(), line.size(), 0,
                                 data ? BlockLine::Kind::read : BlockLine::Kind::last});
            if (!data) break;  // the block ends there
          }
      });
      long number = before;
      for (const auto& piece : pieces) {
        for (const BlockLine& l : piece) {
          b.lines.push_back(l);
          b.lines.back().number = ++number;
          if (l.kind == BlockLine::Kind::last) break;
        }
        if (!b.lines.empty() && b.lines.back().kind == BlockLine::Kind::last) break;
      }
      if (b.lines.back().kind == BlockLine::Kind::last) {
        const std::size_t next = text.find('\n', std::size_t(b.lines.back().text - text.data())) + 1;
        if (next < text.size())
          file.give_back(b.whole, text.data() + next, count - long(b.lines.size()));
      }
    } else {
      std::string_view raw;
      b.after = file.next(raw);
      if (b.after != TextFile::Status::ok) return;
      const std::string_view line = cut(raw, kLineWidth);
      b.text.assign(line);
      b.lines.push_back({b.text.data(), line.size(), file.line_number(),
                         plain_year_first(line) ? BlockLine::Kind::read : BlockLine::Kind::last});
    }
    if (b.fields.size() < b.lines.size()) b.fields.resize(b.lines.size());
    if (have_section) {
      parallel_for(b.lines.size(), 256, [&](std::size_t first, std::size_t end) {
        std::vector<std::string_view> tk;
        std::vector<float> vals;
        for (std::size_t i = first; i < end; ++i) {
          BlockLine& l = b.lines[i];
          if (l.kind != BlockLine::Kind::read) continue;
          if (!read_plain_line(text_of(l), tk, vals, b.fields[i])) l.kind = BlockLine::Kind::in_turn;
        }
      });
    }
  }

  // A plain data line read on its own, as the passes need it; false when it
  // is not plain or a value does not read (it is then read in turn).
  bool read_plain_line(std::string_view line, std::vector<std::string_view>& tk,
                       std::vector<float>& vals, LineFields& f) const {
    const std::size_t nval = std::size_t(std::max<int32_t>(section.nval, 0));
    const std::size_t want = 8 + 2 * nval;
    if (tk.size() < want) tk.resize(want);
    if (vals.size() < nval) vals.resize(nval);
    if (!split_plain(line, tk.data(), want)) return false;
    std::string nm;
    if (!read_plain(tk.data(), f.year, f.month, f.day, f.hhmm, nm, f.lat, f.lon, vals.data()))
      return false;
    std::copy(nm.begin(), nm.end(), f.name);
    derive(f, vals.data());
    return true;
  }

  // The line's local time, whether it is in use, and its store values.
  void derive(LineFields& f, const float* vals) const {
    const General& g = general;
    f.t = obs_local_time(f.year, f.month, f.day, f.hhmm / 100, g.itzon);
    const std::string_view nm(f.name, 15);
    f.in_use = !(stations_listed(g) && requested.find(nm) == 0);
    if (f.in_use) {
      f.pos = place.at(f.lat, f.lon);
      // A listed station is kept wherever it lies; without a list the box decides.
      f.in_use = stations_listed(g) || inside_box(g, f.pos);
    }
    f.outside = 0;
    if (f.in_use) store_values(vals, f.lat, f.lon, f.obs, f.outside, f.checked);
  }

  // A data line read in turn, the general way when it is not plain: the
  // members hold its values (a null keeps the line before's).
  void read_data(std::string_view line, long number) {
    const std::size_t want = 8 + 2 * std::size_t(std::max<int32_t>(section.nval, 0));
    if (tokens.size() < want) tokens.resize(want);
    if (!split_plain(line, tokens.data(), want) ||
        !read_plain(tokens.data(), year, month, day, hhmm, name, lat, lon, values.data())) {
      plain = false;
      float elevation = 0.0f;  // read past: nothing uses it
      int32_t flag = 0;        // read past: nothing uses the flags
      FreeReader r(line);
      bool ok = r.read(year) && r.read(month) && r.read(day) && r.read(hhmm) &&
                r.read_text(name, 15) && r.read(lat) && r.read(lon) && r.read(elevation);
      for (int32_t k = 0; ok && k < section.nval; ++k)
        ok = r.read(values[std::size_t(k)]) && r.read(flag);
      if (!ok) fail_io(file.name(), at_line("read observation data line", number));
    }
    current.year = year;
    current.month = month;
    current.day = day;
    current.hhmm = hhmm;
    std::copy(name.begin(), name.begin() + 15, current.name);
    current.lat = lat;
    current.lon = lon;
    derive(current, values.data());
  }

  // The values of a plain line's tokens, read as FreeReader reads them;
  // false on a value it would refuse (the reader then reads the line and
  // says so).
  bool read_plain(const std::string_view* t, int32_t& yr, int32_t& mo, int32_t& dy, int32_t& hm,
                  std::string& nm, float& la, float& lo, float* vals) const {
    float elevation = 0.0f;
    int32_t flag = 0;
    if (!(parse_int(t[0], yr) && parse_int(t[1], mo) && parse_int(t[2], dy) && parse_int(t[3], hm)))
      return false;
    const std::string_view n = t[4].substr(0, 15);
    nm.assign(n.data(), n.size());
    nm.resize(15, ' ');
    if (!(parse_real(t[5], 0, la) && parse_real(t[6], 0, lo) && parse_real(t[7], 0, elevation)))
      return false;
    for (int32_t k = 0; k < section.nval; ++k)
      if (!parse_real(t[8 + 2 * k], 0, vals[k]) || !parse_int(t[9 + 2 * k], flag)) return false;
    return true;
  }

  // The first value of a line read in turn: the marker or the year (a null
  // keeps the one before).
  void read_first(std::string_view line, long number) {
    std::string_view t;
    if (split_plain(line, &t, 1) && parse_int(t, first_value)) return;
    FreeReader r(line);
    if (!r.read(first_value)) fail_io(file.name(), at_line("read first value", number));
  }

  // The next step of the pass from the file; false at the end of the file.
  bool read_step(Step& step) {
    if (have_pending) {
      have_pending = false;
      step = pending;
      return true;
    }
    const General& g = general;
    for (;;) {
      if (!block || block_at == block->lines.size()) {
        const TextFile::Status status = block ? block->after : TextFile::Status::ok;
        if (status == TextFile::Status::eof) {
          sync_members();
          stop_reading();
          return false;
        }
        if (status != TextFile::Status::ok) {
          stop_reading();
          fail_io(file.name(), "read observation line");
        }
        next_block();
        continue;
      }
      const std::size_t at = block_at++;
      const BlockLine& b = block->lines[at];
      const LineFields* f = &current;
      if (b.kind == BlockLine::Kind::last) {
        sync_members();
        read_first(text_of(b), b.number);
        if (first_value == kMarker) {
          // The reading ahead waits here: the header reads on from the file.
          std::string text;  // the header's console lines, for passes that replay it
          {
            struct Copying {
              Console& con;
              ~Copying() { con.copy_into(nullptr); }  // also when the header stops the run
            } copying{con};
            con.copy_into(&text);
            header(con, file, section);
          }
          have_section = true;
          const std::size_t n = std::size_t(std::max<int32_t>(section.nval, 0));
          if (values.size() < n) values.resize(n, 0.0f);
          step = Step{};
          step.kind = Step::Kind::header;
          step.index = int(header_lines.size());
          header_lines.push_back(std::move(text));
          resume_reading();
          return true;
        }
        resume_reading();  // a data line read in turn: it needs nothing more of the file
      }
      if (!have_section) {
        con.write({"Data line before the first section header, line", int32_t(b.number)});
        stop_plain();
      }
      if (b.kind == BlockLine::Kind::read) {
        f = &block->fields[at];
        stale = &b;
      } else {
        sync_members();
        read_data(text_of(b), b.number);
      }

      const ObsTime& t = f->t;
      if (++data_lines == 1) first_stamp = t.stamp;
      // Lines outside the period are read and checked, then skipped: a file
      // need not be in time order (one written station after station).
      if (t.stamp < g.ibegdat || t.stamp > g.ienddat) continue;
      ++lines_in_period;
      const bool new_hour = !started || t.stamp != prev_stamp;
      started = true;
      prev_stamp = t.stamp;
      if (f->in_use) in_use_fields = f;  // for the filling pass's new sites

      Step line_step;
      if (f->in_use) {
        const std::string_view nm(f->name, 15);
        int32_t id = ids.find(nm);
        if (id == 0) {
          id = int32_t(first_seen.size()) + 1;
          ids.add(nm, id);
          first_seen.push_back({std::string(nm), f->pos, f->lat, f->lon});
        }
        line_step.id = id;
        line_step.name = nm;
        std::copy(f->obs, f->obs + 4, line_step.obs);
        if (f->outside != 0) {
          BoundsNote n;
          n.quantities = f->outside;
          std::copy(f->checked, f->checked + 4, n.value);
          if (outside_met.size() < first_seen.size()) outside_met.resize(first_seen.size(), 0);
          uint8_t& met = outside_met[std::size_t(id - 1)];
          if ((f->outside & ~met) != 0) {
            n.when = int32_t(whens.size());
            whens.push_back(utc_text(f->year, f->month, f->day, f->hhmm) + ", line " +
                            int_text(b.number) + " of " + file.name());
          }
          met |= f->outside;
          line_step.note = int32_t(notes.size());
          notes.push_back(n);
        }
      }
      if (new_hour) {
        step = Step{};
        step.kind = Step::Kind::hour;
        step.time = t;
        if (f->in_use) {
          pending = line_step;
          have_pending = true;
        }
        return true;
      }
      if (f->in_use) {
        step = line_step;
        return true;
      }
    }
  }

  // A line's values, converted for the store: all four, missing where the
  // line lacks them.
  // Also marks in `outside` the values that lie outside physical bounds, in
  // the order the filling pass checks them, with the values checked.
  void store_values(const float* vals, float line_lat, float line_lon, float* obs, uint8_t& outside,
                    float* checked) const {
    float speed = kMissing, direction = kMissing, kelvin = kMissing, humidity = kMissing;
    const auto& column = section.ifound;
    const auto check = [&](Observed q, float v) {
      if (!BoundsTally::outside(q, v)) return;
      outside |= uint8_t(1u << int(q));
      checked[int(q)] = v;
    };
    if (column[kWindSpeed] != 0 && column[kWindDirection] != 0) {
      const float s = vals[column[kWindSpeed] - 1];
      const float d = vals[column[kWindDirection] - 1];
      if (s != kMissing) check(Observed::speed, speed_ms(s, section.vunits[kWindSpeed]));
      if (d != kMissing) check(Observed::direction, d);
      if (s != kMissing && d != kMissing) {
        speed = speed_ms(s, section.vunits[kWindSpeed]);
        direction = d;
      }
    }
    if (column[kTemperature] != 0) {
      const float v = vals[column[kTemperature] - 1];
      if (v != kMissing) {
        kelvin = temperature_k(v, section.vunits[kTemperature]);
        check(Observed::temperature, kelvin);
      }
    }
    if (column[kRelHumidity] != 0) {
      const float v = vals[column[kRelHumidity] - 1];
      if (v != kMissing) {
        humidity = humidity_percent(v, section.vunits[kRelHumidity]);
        check(Observed::humidity, humidity);
      }
    }
    float u = kMissing, v = kMissing;
    if (speed != kMissing && direction != kMissing) {
      const float angle = grid_direction(direction, line_lat, line_lon, domain) / degrees_per_radian;
      u = -speed * std::sin(angle);
      v = -speed * std::cos(angle);
    }
    obs[0] = u;
    obs[1] = v;
    obs[2] = kelvin;
    obs[3] = humidity;
  }
};

// The steps of one pass: first those kept from earlier passes (when they may
// be replayed), then the file's.
class Pass {
 public:
  // replay: start with the kept steps; otherwise read the file from the top.
  Pass(ObsLines& lines, bool replay) : lines_(lines), replay_(replay) {
    if (!replay_) {
      lines_.forget_kept();
      lines_.rewind();
    }
  }
  // Whether the steps come in the file's order of first appearance, so that
  // a station's number says whether this pass has met it before.
  bool numbered() const { return replay_; }

  bool next(Step& step) {
    if (replay_ && at_ < lines_.nkept) {
      step = lines_.kept_step(at_++);
      return true;
    }
    if (ended_ || (replay_ && lines_.kept_whole_pass) || !lines_.read_step(step)) {
      if (!ended_ && lines_.plain && replay_) lines_.kept_whole_pass = true;
      ended_ = true;
      return false;
    }
    if (lines_.plain && replay_) {
      lines_.keep(step);
      ++at_;
    } else {
      lines_.forget_kept();
    }
    return true;
  }

 private:
  ObsLines& lines_;
  bool replay_;
  std::size_t at_ = 0;
  bool ended_ = false;
};

// Writes a header's console lines as they were written when it was read.
void write_header(Console& con, const std::string& text) {
  std::size_t b = 0;
  while (b < text.size()) {
    const std::size_t e = text.find('\n', b);
    con.line(std::string_view(text).substr(b, e - b));
    b = e + 1;
  }
}

// What the passes carry from one to the next: the local stamp of the last
// line met in the period and its store indices.
struct PassHour {
  int64_t last_stamp = 0;
  int32_t hour_index = 0, day_index = 0;

  // An hour step: a new stamp is written to the console under label.
  void step(Console& con, const General& g, const ObsTime& t, const char* label) {
    if (t.stamp == last_stamp) return;
    last_stamp = t.stamp;
    day_index = t.day - g.ibegday + 1;
    hour_index = t.hour + 1;
    con.write({label, t.day, t.hour, day_index, hour_index});
  }
};

// The counting pass: the distinct names of the lines in use. Whenever they
// outgrow the site list, the list doubles and the pass starts again from the
// top of the file.
int32_t count_sites(ObsLines& lines, int initial_capacity, PassHour& hour) {
  int64_t capacity = std::clamp(initial_capacity, 1, 1 << 29);
  for (;;) {
    Pass pass(lines, lines.plain);
    NameIndex seen;  // for a pass that reads the file again
    int32_t count = 0;
    bool overflowed = false;
    hour.last_stamp = 0;
    Step s;
    while (pass.next(s)) {
      if (s.kind == Step::Kind::header) {
        if (s.replayed) write_header(lines.con, lines.header_lines[std::size_t(s.index)]);
        continue;
      }
      if (s.kind == Step::Kind::hour) {
        hour.step(lines.con, lines.general, s.time, "Prefound OBS day/hour:");
        continue;
      }
      if (pass.numbered() ? s.id <= count : seen.find(s.name) != 0) continue;
      ++count;
      if (count > capacity) {
        overflowed = true;
        break;
      }
      if (!pass.numbered()) seen.add(s.name, count);
      lines.con.write({"****PREFOUND:", count, " ", s.name});
    }
    if (!overflowed) return count;
    capacity *= 2;
    lines.con.write({"Increasing internal site list sizes ", int32_t(capacity)});
    if (capacity > kScanListBound) {
      lines.con.write({"Internal site list exceeded bounds "});
      stop_plain();
    }
  }
}

// A file that is empty, or whose lines all lie outside the period, gives no
// observation at all: most often a wrong file, period or time zone.
void warn_no_data(const ObsLines& lines) {
  const General& g = lines.general;
  const std::string file = "the observation file " + lines.file.name();
  if (lines.file.line_number() == 0) {
    lines.warnings.warn(kWarnNoData, file + " is empty");
  } else if (lines.data_lines == 0) {
    lines.warnings.warn(kWarnNoData, file + " has no data line");
  } else if (lines.lines_in_period == 0) {
    lines.warnings.warn(kWarnNoData,
                        file + " has no data line inside the period (" + int_text(g.ibegdat) +
                            " to " + int_text(g.ienddat) +
                            ", local standard time); its first data line is at local " +
                            int_text(lines.first_stamp) + " with the time zone " +
                            int_text(g.itzon));
  }
}

// Listed stations that no line of the period names.
void warn_unseen_listed(const ObsLines& lines, const NameIndex& seen, const SiteFields& sites) {
  NameIndex warned;
  for (int i = 1; i <= listed_count(lines.general); ++i) {
    const std::string& name = sites.insite[std::size_t(i - 1)];
    if (seen.find(name) != 0 || warned.find(name) != 0) continue;
    warned.add(name, i);
    lines.warnings.warn(kWarnListed, "the listed station " +
                                         name.substr(0, std::size_t(istrln(name))) +
                                         " has no line in the period in " + lines.file.name() +
                                         " (station names match case-sensitively)");
  }
}

}  // namespace

void header(Console& con, TextFile& obsfile, ObsSection& section) {
  section.ifound.fill(0);
  section.vunits.fill(0);
  const std::string_view count_line = cut(obsfile.require("section variable count"), kLineWidth);
  FreeReader count_reader(count_line, next_file_line, &obsfile);
  if (!count_reader.read(section.nval))
    fail_io(obsfile.name(), at_line("read section variable count", obsfile.line_number()));
  con.write(std::initializer_list<Item>{});
  con.write({"New OBS file section found"});
  con.write({"Number of variables on file: ", section.nval});

  std::string name(20, ' ');
  for (int32_t n = 1; n <= section.nval; ++n) {
    const std::string_view line = cut(obsfile.require("section variable line"), kVarLineWidth);
    FreeReader r(line);
    if (!r.read_text(name, 20))
      fail_io(obsfile.name(), at_line("read variable name", obsfile.line_number()));
    const std::string units = units_text(line);
    const int var = variable_of(name);
    if (var < 0) continue;
    section.ifound[std::size_t(var)] = n;
    const int code = unit_code(var, units);
    if (code == 0) {
      con.write({"Units not allowed"});
      con.write({"Parameter: ", name});
      con.write({"    Units: ", units});
      stop_plain();
    }
    section.vunits[std::size_t(var)] = code;
    con.write({"Found Parameter: ", name});
    con.write({"          Units: ", units});
  }
  apply_dependencies(con, section);
}

void readasc(Console& con, Warnings& warnings, General& general, const Domain& domain,
             SiteFields& sites, StatFields& stat, TextFile& obsfile, int initial_capacity) {
  ObsLines lines(con, warnings, general, domain, obsfile);
  lines.requested = requested_names(general, sites);

  PassHour hour;
  const int32_t count = count_sites(lines, initial_capacity, hour);
  warn_no_data(lines);
  if (count == 0) {
    warn_unseen_listed(lines, NameIndex(), sites);
    no_sites_found(con);
  }
  con.write({"Station Scan found ", count, " stations "});
  if (lines.plain && lines.kept_whole_pass) lines.release_blocks();
  alloc_site(sites, count);
  alloc_stat(stat, count, general.mxhr, general.nday, kMissing);
  general.nsite = 0;

  // The filling pass. The last stamp carries over from the counting pass.
  Pass pass(lines, lines.plain);
  NameIndex known;  // for a pass that reads the file again
  Step s;
  while (pass.next(s)) {
    if (s.kind == Step::Kind::header) {
      if (s.replayed) write_header(con, lines.header_lines[std::size_t(s.index)]);
      continue;
    }
    if (s.kind == Step::Kind::hour) {
      hour.step(con, general, s.time, "Found OBS day/hour:");
      continue;
    }
    int site = pass.numbered() ? (s.id <= general.nsite ? s.id : 0) : known.find(s.name);
    if (site == 0) {
      if (pass.numbered()) {
        const FirstSeen& f = lines.first_seen[std::size_t(s.id - 1)];
        site = append_site(con, general, sites, f.name, f.pos, f.lat, f.lon);
      } else {
        const auto* f = lines.in_use_fields;
        site = append_site(con, general, sites, s.name, f->pos, f->lat, f->lon);
      }
      known.add(s.name, site);
      con.write({"****FOUND:", site, " ", sites.namsit(site)});
    }
    if (s.note >= 0) {
      const BoundsNote& n = lines.notes[std::size_t(s.note)];
      for (int q = 0; q < 4; ++q)
        if (n.quantities & (1u << q))
          lines.bounds.check(site, Observed(q), n.value[q],
                             [&] { return n.when < 0 ? std::string() : lines.whens[std::size_t(n.when)]; });
    }
    if (!store_has(stat, site, hour.hour_index, hour.day_index)) continue;
    stat.uobs(site, hour.hour_index, hour.day_index) = s.obs[0];
    stat.vobs(site, hour.hour_index, hour.day_index) = s.obs[1];
    stat.tobs(site, hour.hour_index, hour.day_index) = s.obs[2];
    stat.qobs(site, hour.hour_index, hour.day_index) = s.obs[3];
  }
  lines.forget_kept();
  lines.bounds.report(sites, warnings,
                      "check the order and units of the variable lines of its section");
  warn_unseen_listed(lines, known, sites);
  if (general.nsite == 0) no_sites_found(con);
}

}  // namespace vz
