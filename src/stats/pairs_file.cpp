/*
 * Writes the pairs listing as comma-separated text: a header, the column titles, then the records.
 * Each hour of each day is formatted into its own text, several at once, and the texts reach the
 * sink in order of day, then hour. Formatting only reads the store and site tables, so the pieces
 * share no changing state.
 */
#include "stats/pairs_file.h"

#include <algorithm>
#include <string>

#include "core/calendar.h"
#include "core/format.h"
#include "core/missing.h"
#include "core/parallel.h"

namespace vz {

namespace {

// Each title is as wide as its field: 15 characters for the station, 10 for a number. Change these
// together with kNameWidth, put_value and the order of kColumns.
constexpr std::string_view kTitles =
    " mo/dy,hr,Station        ,"
    "x(Grid)   ,y(Grid)   ,"
    "U-obs(mps),V-obs(mps),U-prd(mps),"
    "V-prd(mps),T-obs(K)  ,T-prd(K)  ,"
    "RH-obs(%) ,RH-prd(%),";

constexpr std::size_t kNameWidth = 15;

// The value columns: the winds of both sides, then temperature and humidity
// each observed and predicted.
constexpr PairedIndex kColumns[] = {kUobs, kVobs, kUprd, kVprd, kTobs, kTprd, kQobs, kQprd};

void put_value(std::string& record, float v) {
  put_fixed(record, v, 10, 2);
  record.push_back(',');
}
}  // namespace

void write_pairs(const General& general, const StatFields& st, const PairSites& sites,
                 TextSink& out, std::string_view note, float progver, int32_t proglev) {
  std::string record = report_header(note, progver, proglev);
  record.push_back('\n');
  out.write(record);
  record.assign(kTitles);
  record.push_back('\n');
  out.write(record);

  const int nsite = general.nsite;
  const int nday = general.nday;
  const int mxhr = general.mxhr;
  // Each hour of each day is a piece, formatted side by side with others and
  // written in order.
  const std::size_t hours = std::size_t(std::max(nday, 0)) * std::size_t(std::max(mxhr, 0));
  // With no days or no hours there are no pieces, so the division by mxhr never meets zero.
  write_in_order(
      hours, std::size_t(2 * worker_threads()),
      [&](std::size_t piece, std::string& text) {
        // With mxhr = 24, piece 25 is day 2, slot 2.
        const int d = int(piece / std::size_t(mxhr)) + 1;
        const int h = int(piece % std::size_t(mxhr)) + 1;
        const int32_t stamp = st.idatime(h, d);
        // Leaves the text empty, and the writer below skips it.
        if (stamp == kMissingStamp) return;
        const int32_t year = stamp_year(stamp);
        const int32_t hour = stamp_hour(stamp);
        const int32_t month_day = caldate(year, stamp_day(stamp));
        for (int n = 1; n <= nsite; ++n) {
          const PairedSet<float> v = paired_at(st, n, h, d);
          // Only the observations decide; a missing prediction is listed as such.
          const auto missing = [](float x) { return x == kMissing; };
          // One missing observation drops the whole record.
          if (std::any_of(v.begin(), v.begin() + kSideArrays, missing)) continue;
          text.push_back(' ');
          // The date is month times 100 plus day: 704 gives 7 and 4.
          put_month_day(text, month_day / 100, month_day % 100);
          text.push_back(',');
          put_int(text, hour, 2, 2);
          text.push_back(',');
          put_value_text(text, sites.namsit(n), kNameWidth);
          text.push_back(',');
          put_value(text, sites.ri(n));
          put_value(text, sites.rj(n));
          for (PairedIndex k : kColumns) put_value(text, v[k]);
          text.push_back('\n');
        }
      },
      [&](std::string_view text) {
        if (!text.empty()) out.write(text);
      });
}

}  // namespace vz
