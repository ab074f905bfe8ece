#pragma once
// The ingest of a source whose lines name stations of a table already made
// (a station catalog, as DS472's): the files in turn through the line
// pipeline, each line's record tallied, checked against bounds and stored in
// file order under the format's merge rule, the warnings at each file's end.
// A format gives its parser and what is its own:
//
//   struct Format {
//     using Parser = ...;                  // Parser::Result derives from SourceLine
//     static constexpr MergeRule merge = ...;
//     std::string_view noun;               // what its lines are called ("record")
//     std::string_view bounds_hint;        // what to check when values lie outside bounds
//     std::string file_text(const std::string& name) const;  // "the DS472 report file x"
//     // a line that does not read, number the record's in the file named
//     [[noreturn]] void unread(Console&, long number, std::string_view line,
//                              const std::string& name) const;
//     void first_hour(Console&, const Parser::Result&) const;  // a record of the first hour
//   };
#include <string>
#include <vector>

#include "core/console.h"
#include "core/format.h"
#include "core/line_pipeline.h"
#include "core/settings.h"
#include "core/text_file.h"
#include "core/warnings.h"
#include "obs/ingest.h"
#include "obs/plausibility.h"
#include "obs/sites.h"
#include "stats/store.h"

namespace vz {

// What a line of such a source leaves for the ingest, worked out apart from
// the other lines (they are parsed side by side).
struct SourceLine {
  enum class Kind : uint8_t { unread, outside, unknown_site, used } kind = Kind::outside;
  bool first_hour = false;    // used: the period's first hour
  uint8_t checked = 0;        // used: bit q set, check[q] holds a value of Observed q
  uint8_t out_of_bounds = 0;  // used: bit q set, that value lies outside its bounds
  int64_t stamp = 0;          // local time (all but unread)
  int32_t year = 0, month = 0, day = 0, hhmm = 0;  // used: UTC as read, for warnings
  float check[4] = {0, 0, 0, 0};  // m/s, degrees, K, percent
  ObsRecord record;               // used: the store's place and the values carried

  // Marks v as a value of q to check (in the order the checks are made).
  void to_check(Observed q, float v) {
    const uint8_t bit = uint8_t(1u << unsigned(q));
    checked |= bit;
    check[unsigned(q)] = v;
    if (BoundsTally::outside(q, v)) out_of_bounds |= bit;
  }
};

// Reads the files in turn, each to its end, closing each; a line that does
// not read ends the run at its turn (format.unread).
template <class Format>
void ingest_catalog_files(Console& con, Warnings& warnings, const General& general,
                          const SiteFields& sites, StatFields& stat,
                          const std::vector<TextFile*>& files, const PipelineShape& shape,
                          typename Format::Parser parser, const Format& format) {
  LinePipeline<typename Format::Parser> pipeline(files, shape, std::move(parser));
  // What each file keeps from its first record to its last.
  FileTally tally;
  BoundsTally bounds;
  while (const auto* batch = pipeline.take()) {
    const std::string& name = pipeline.name(batch->file);
    if (batch->end_of_file) {
      // A file that does not read ends as at its end.
      bounds.report(sites, warnings, format.bounds_hint);
      warn_no_data(warnings, general, tally, format.file_text(name), tally.records == 0,
                   format.noun);
      files[batch->file]->close();  // the reading is past it
      tally = FileTally();
      bounds = BoundsTally();
      continue;
    }
    for (const auto& part : batch->parts())
      for (const auto& line : part.lines) {
        const SourceLine& r = line;
        if (r.kind == SourceLine::Kind::unread) format.unread(con, tally.records + 1, part.stop_line, name);
        tally.count(r.stamp, r.kind != SourceLine::Kind::outside);
        if (r.kind != SourceLine::Kind::used) continue;
        const ObsRecord& rec = r.record;
        if (r.first_hour) format.first_hour(con, line);
        if (!store_has(stat, rec.site, rec.hour_index, rec.day_index)) continue;
        if (r.out_of_bounds != 0) {
          const auto when = [&] {
            return utc_text(r.year, r.month, r.day, r.hhmm) + ", " + std::string(format.noun) +
                   " " + int_text(tally.records) + " of " + name;
          };
          for (unsigned q = 0; q < 4; ++q)
            if (r.checked & (1u << q)) bounds.check(rec.site, Observed(q), r.check[q], when);
        }
        write_record(stat, rec, Format::merge);
      }
  }
}

}  // namespace vz
