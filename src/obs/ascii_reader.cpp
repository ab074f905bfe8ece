#include "obs/ascii_reader.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "core/format.h"
#include "core/line_pipeline.h"
#include "obs/grid_position.h"
#include "obs/ingest.h"
#include "obs/plausibility.h"
#include "obs/tarne_minutes.h"
#include "obs/tarne_lines.h"
#include "obs/tarne_steps.h"

namespace vz {

namespace {

constexpr int64_t kScanListBound = 100000;

[[noreturn]] void no_sites_found(Console& con, const std::string& file) {
  con.write({"No OBS sites found, STOPPING"});
  stop_plain("no station of the observation file " + file +
             " is usable: check the station list or sub-region of the control file against its "
             "station names (they match case-sensitively) and the period");
}

// The file read in turn, with everything the passes keep from line to line.
// The values of a data line persist, even from one pass to the next: a null
// value in the file keeps the one of the line before.
//
// Each line is read once. While every data line is plain (FreeReader alone
// could not tell whether a value was null), the steps are kept, so that a
// restarted counting pass and the filling pass replay them rather than read
// the file again: a plain line reads the same whatever came before it. After
// a line that is not plain, a pass that must start again reads the file again
// with the values carried over, as it always did. The lines come through the
// line pipeline (core/line_pipeline.h), their plain data lines parsed side
// by side; everything that depends on the lines before (site numbers, hours,
// headers, the lines that are not plain) happens here, in file order. A line
// whose first value is not plain (a header among them) stops the parsing
// until it has been read here: a header changes how the lines after it read.
struct ObsLines {
  ObsLines(Console& c, Warnings& w, const General& g, const Domain& d, TextFile& f,
           NameIndex listed, bool mixing_ratio)
      : con(c), warnings(w), general(g), file(f), file_name(f.name()),
        requested(std::make_unique<const NameIndex>(std::move(listed))),
        context{&g, requested.get(), GridPlacement(d), WindTurn(d), mixing_ratio} {
    kept.keeps_mixing = mixing_ratio;
  }
  Console& con;
  Warnings& warnings;
  const General& general;
  TextFile& file;         // read by the pipeline while there is one
  std::string file_name;  // for messages
  ObsSection section;
  bool have_section = false;  // a header has been met in this pass
  CarriedValues carried;      // the values a line read in turn leaves for the next

  FileTally tally;            // for the warning about a file without data, from the top of the file
  MinuteTally minutes;        // the period's lines by their minutes, from the top of the file
  BoundsTally bounds;         // filling pass: values outside physical bounds
  std::vector<BoundsNote> notes;  // of the lines with values outside bounds
  std::vector<std::string> whens;
  std::vector<uint8_t> outside_met;  // by station number: quantities met outside in this pass

  // The listed stations, when general lists them: apart from the members
  // this thread writes, as the parsing reads it on every line.
  std::unique_ptr<const NameIndex> requested;
  TarneContext context;  // for the lines read here

  bool plain = true;         // every data line so far was plain
  bool started = false;      // a line of the period has been met in this pass
  int64_t prev_stamp = 0;    // local stamp of the pass's last line in the period
  bool have_pending = false;  // a line step waits behind an hour step
  Step pending;

  NameIndex ids;                     // station number by name, in order of first appearance
  std::vector<FirstSeen> first_seen;  // by station number - 1
  std::vector<std::string> header_lines;  // console text of each header met
  KeptSteps kept;

  LineFields current;  // the data line read in turn last
  const LineFields* in_use_fields = &current;  // the line in use met last, until the next step

  // The lines of the file, from the top; none once the file's end is met.
  using Pipeline = LinePipeline<TarneParser>;
  std::unique_ptr<Pipeline> pipeline;
  const Pipeline::Batch* batch = nullptr;  // the lines being taken
  std::size_t part_at = 0, line_at = 0;    // the next of them
  bool at_end = false;                     // this pass has read the file to its end
  std::string_view stale;   // a line read ahead whose values the carried values lack,
  bool have_stale = false;  // when there is one

  void forget_kept() { kept.forget(); }

  // The carried values as the line read last left them.
  void sync_members() {
    if (!have_stale) return;
    carried.take_plain(stale, section);
    have_stale = false;
  }

  void stop_reading() {
    sync_members();
    batch = nullptr;
    in_use_fields = &current;
    pipeline.reset();  // the file is this thread's again
  }

  // Starts a pass from the top of the file.
  void rewind() {
    stop_reading();
    file.rewind();
    at_end = false;
    tally = FileTally();
    minutes = MinuteTally();
    outside_met.assign(outside_met.size(), 0);
    have_section = false;
    started = false;
    have_pending = false;
  }

  // The next line of the pass and its number; false at the end of the file.
  bool next_line(const TarneLine*& line, long& number) {
    for (;;) {
      if (batch != nullptr) {
        const auto parts = batch->parts();
        while (part_at < parts.size()) {
          const auto& part = parts[part_at];
          if (line_at < part.lines.size()) {
            number = part.first_line + long(line_at);
            line = &part.lines[line_at++];
            return true;
          }
          ++part_at;
          line_at = 0;
        }
      }
      if (at_end) return false;
      if (!pipeline) {
        PipelineShape shape;
        shape.part_size = 16384;
        shape.max_parts = 16;
        pipeline = std::make_unique<Pipeline>(
            std::vector<TextFile*>{&file}, shape,
            TarneParser{context, section, have_section, {}, {}});
      }
      sync_members();  // the lines taken before go
      batch = pipeline->take();
      part_at = line_at = 0;
      if (batch == nullptr || batch->end_of_file) {
        const bool failed = batch != nullptr && batch->failed;
        stop_reading();
        at_end = true;
        if (failed) fail_io(file_name, "read observation line");
        return false;
      }
    }
  }

  // A header met in turn: read on through the pipeline, which then parses
  // the lines after it by the new section.
  std::string read_header() {
    std::string text;  // the header's console lines, for passes that replay it
    {
      struct Copying {
        Console& con;
        ~Copying() { con.copy_into(nullptr); }  // also when the header stops the run
      } copying{con};
      con.copy_into(&text);
      header(con, *pipeline, section);
    }
    have_section = true;
    const std::size_t n = std::size_t(std::max<int32_t>(section.nval, 0));
    if (carried.values.size() < n) carried.values.resize(n, 0.0f);
    pipeline->parser().section = section;
    pipeline->parser().have_section = true;
    return text;
  }

  // The next step of the pass from the file; false at the end of the file.
  bool read_step(Step& step) {
    if (have_pending) {
      have_pending = false;
      step = pending;
      return true;
    }
    const General& g = general;
    const TarneLine* l = nullptr;
    long number = 0;
    while (next_line(l, number)) {
      const LineFields* f = &current;
      if (l->kind == TarneLine::Kind::last) {
        sync_members();
        carried.read_first(l->text, number, file_name);
        if (carried.first_value == kTarneMarker) {
          std::string text = read_header();
          pipeline->go_on();
          step = Step{};
          step.kind = Step::Kind::header;
          step.index = int(header_lines.size());
          header_lines.push_back(std::move(text));
          return true;
        }
        pipeline->go_on();  // a data line read in turn: it changes nothing after it
      }
      if (!have_section) {
        con.write({"Data line before the first section header, line", int32_t(number)});
        stop_plain("line " + int_text(number) + " of the observation file " + file_name +
                   " is a data line before the first section header; check that the file "
                   "begins with a section header");
      }
      if (l->kind == TarneLine::Kind::read) {
        f = &l->fields;
        stale = l->text;
        have_stale = true;
      } else {
        sync_members();
        if (!carried.read_data(l->text, number, file_name, section)) plain = false;
        carried.fill(current);
        derive(context, section, current, carried.values.data());
      }

      const ObsTime& t = f->t;
      // Lines outside the period are read and checked, then skipped: a file
      // need not be in time order (one written station after station).
      const bool inside = in_period(g, t.stamp);
      tally.count(t.stamp, inside);
      if (!inside) continue;
      minutes.count(f->hhmm);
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
        if (context.mixing_ratio) std::copy(f->mix, f->mix + 3, line_step.mix);
        if (f->outside != 0) {
          BoundsNote n;
          n.quantities = f->outside;
          std::copy(f->checked, f->checked + 4, n.value);
          if (outside_met.size() < first_seen.size()) outside_met.resize(first_seen.size(), 0);
          uint8_t& met = outside_met[std::size_t(id - 1)];
          if ((f->outside & ~met) != 0) {
            n.when = int32_t(whens.size());
            whens.push_back(utc_text(f->year, f->month, f->day, f->hhmm) + ", line " +
                            int_text(number) + " of " + file_name);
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
    return false;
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
    if (replay_ && at_ < lines_.kept.size()) {
      step = lines_.kept.step(at_++, lines_.first_seen);
      return true;
    }
    if (ended_ || (replay_ && lines_.kept.whole_pass) || !lines_.read_step(step)) {
      if (!ended_ && lines_.plain && replay_) lines_.kept.whole_pass = true;
      ended_ = true;
      return false;
    }
    if (lines_.plain && replay_) {
      lines_.kept.keep(step);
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
      stop_plain("the observation file " + lines.file_name + " names more than " +
                 int_text(capacity / 2) + " stations (the run takes at most " +
                 int_text(kScanListBound) + "); check that its station fields are in their "
                 "columns");
    }
  }
}

// A file that is empty, or whose lines all lie outside the period, gives no
// observation at all: most often a wrong file, period or time zone.
void warn_no_data(const ObsLines& lines) {
  vz::warn_no_data(lines.warnings, lines.general, lines.tally,
                   "the observation file " + lines.file_name, lines.file.line_number() == 0,
                   "data line");
}

// Listed stations that no line of the period names.
void warn_unseen_listed(const ObsLines& lines, const NameIndex& seen, const SiteFields& sites) {
  vz::warn_unseen_listed(lines.warnings, lines.general, sites, seen,
                         "has no line in the period in " + lines.file_name +
                             " (station names match case-sensitively)");
}

}  // namespace

void readasc(Console& con, Warnings& warnings, General& general, const Domain& domain,
             SiteFields& sites, StatFields& stat, TextFile& obsfile, int initial_capacity) {
  // The store is asked for the mixing ratio's arrays before it is created;
  // only then do the lines carry their values.
  ObsLines lines(con, warnings, general, domain, obsfile, requested_names(general, sites),
                 stat.mixing_ratio);

  PassHour hour;
  const int32_t count = count_sites(lines, initial_capacity, hour);
  warn_no_data(lines);
  warn_late_minutes(warnings, lines.minutes, lines.file_name);
  if (count == 0) {
    warn_unseen_listed(lines, NameIndex(), sites);
    no_sites_found(con, lines.file_name);
  }
  con.write({"Station Scan found ", count, " stations "});
  alloc_site(sites, count);
  // The kept steps of the passes are as large as the observed side: the
  // rest of the store is created once they are gone.
  alloc_stat_observed(stat, count, general.mxhr, general.nday, kMissing);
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
        site = append_site(con, general, sites, f.name, f.pos, f.lat, f.lon, lines.file_name);
      } else {
        const auto* f = lines.in_use_fields;
        site = append_site(con, general, sites, s.name, f->pos, f->lat, f->lon, lines.file_name);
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
    // A later line of a station-hour replaces all four values, missing or
    // not, and the mixing ratio's three with them.
    ObsRecord record{site, hour.hour_index, hour.day_index,
                     {s.obs[0], s.obs[1], s.obs[2], s.obs[3], ObsValues::kAll}};
    if (lines.context.mixing_ratio) {
      record.values.w = s.mix[0];
      record.values.d = s.mix[1];
      record.values.p = s.mix[2];
    }
    store_record(stat, record, MergeRule::replace_all);
  }
  lines.forget_kept();
  alloc_stat_rest(stat, kMissing);
  lines.bounds.report(sites, warnings,
                      "check the order and units of the variable lines of its section");
  warn_unseen_listed(lines, known, sites);
  if (general.nsite == 0) no_sites_found(con, lines.file_name);
}

}  // namespace vz
