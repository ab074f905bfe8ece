#include "reports/reports.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/failure.h"
#include "core/format.h"
#include "core/parallel.h"
#include "core/missing.h"

namespace vz {

namespace {

// Month and day of the month of every day index.
struct DayDates {
  std::vector<int32_t> month, day;  // index 0 is day index 1
};

// ---- hourly statistics report ----------------------------------------------

// A column of the hourly report and its three heading cells, 10 characters each.
struct HourlyColumn {
  Statistic stat;
  const char* quantity;  // second line
  const char* metric;    // third line
  const char* unit;      // fourth line
};

// The hourly family has no gross-error columns.
constexpr HourlyColumn kHourly[] = {
    {{&PoolStats::s, &QuantityStats::mobs}, "Wind Spd  ", "Mean Obs  ", "(m/s)     "},
    {{&PoolStats::s, &QuantityStats::mprd}, "Wind Spd  ", "Mean Prd  ", "(m/s)     "},
    {{&PoolStats::s, &QuantityStats::bias}, "Wind Spd  ", "Bias      ", "(m/s)     "},
    {{&PoolStats::s, &QuantityStats::rmse}, "Wind Spd  ", "RMSE      ", "(m/s)     "},
    {{&PoolStats::s, &QuantityStats::rmses}, "Wind Spd  ", "Sys RMSE  ", "(m/s)     "},
    {{&PoolStats::s, &QuantityStats::rmseu}, "Wind Spd  ", "Unsys RMSE", "(m/s)     "},
    {{&PoolStats::s, &QuantityStats::ioa}, "Wind Spd  ", "IOA       ", "          "},
    {{&PoolStats::d, &QuantityStats::mobs}, "Wind Dir  ", "Mean Obs  ", "(deg)     "},
    {{&PoolStats::d, &QuantityStats::mprd}, "Wind Dir  ", "Mean Prd  ", "(deg)     "},
    {{&PoolStats::d, &QuantityStats::bias}, "Wind Dir  ", "Bias      ", "(deg)     "},
    {{&PoolStats::t, &QuantityStats::mobs}, "Temprtr   ", "Mean Obs  ", "(K)       "},
    {{&PoolStats::t, &QuantityStats::mprd}, "Temprtr   ", "Mean Prd  ", "(K)       "},
    {{&PoolStats::t, &QuantityStats::bias}, "Temprtr   ", "Bias      ", "(K)       "},
    {{&PoolStats::t, &QuantityStats::rmse}, "Temprtr   ", "RMSE      ", "(K)       "},
    {{&PoolStats::t, &QuantityStats::rmses}, "Temprtr   ", "Sys RMSE  ", "(K)       "},
    {{&PoolStats::t, &QuantityStats::rmseu}, "Temprtr   ", "Unsys RMSE", "(K)       "},
    {{&PoolStats::t, &QuantityStats::ioa}, "Temprtr   ", "IOA       ", "          "},
    {{&PoolStats::q, &QuantityStats::mobs}, "Humidity  ", "Mean Obs  ", "(pcnt)    "},
    {{&PoolStats::q, &QuantityStats::mprd}, "Humidity  ", "Mean Prd  ", "(pcnt)    "},
    {{&PoolStats::q, &QuantityStats::bias}, "Humidity  ", "Bias      ", "(pcnt)    "},
    {{&PoolStats::q, &QuantityStats::rmse}, "Humidity  ", "RMSE      ", "(pcnt)    "},
    {{&PoolStats::q, &QuantityStats::rmses}, "Humidity  ", "Sys RMSE  ", "(pcnt)    "},
    {{&PoolStats::q, &QuantityStats::rmseu}, "Humidity  ", "Unsys RMSE", "(pcnt)    "},
    {{&PoolStats::q, &QuantityStats::ioa}, "Humidity  ", "IOA       ", "          "},
};

// The three heading lines under the header line: every cell ends with a comma
// except the last unit cell.
void write_hourly_headings(ChunkedLines& out) {
  std::string& line = out.buf();
  line.append(" mo/dy,hr,");
  for (const HourlyColumn& c : kHourly) line.append(c.quantity).push_back(',');
  out.end_line();
  line.append("      ,  ,");
  for (const HourlyColumn& c : kHourly) line.append(c.metric).push_back(',');
  out.end_line();
  line.append("      ,  ,");
  for (const HourlyColumn& c : kHourly) {
    if (&c != kHourly) line.push_back(',');
    line.append(c.unit);
  }
  out.end_line();
}

// Writes the hourly report and returns the date of every day index: the date
// of its last stamped hour, or for a day without any stamp the calendar date
// of that day of the period.
DayDates write_hourly(const General& g, const StatFields& st, TextSink& sink,
                      const std::string& header) {
  DayDates dates;
  dates.month.resize(static_cast<std::size_t>(g.nday));
  dates.day.resize(static_cast<std::size_t>(g.nday));
  for (int i = 1; i <= g.nday; ++i) {
    const int32_t month_day = caldate(g.iyear, g.ibegday + i - 1);
    dates.month[std::size_t(i - 1)] = month_day / 100;
    dates.day[std::size_t(i - 1)] = month_day % 100;
  }

  ChunkedLines out(sink);
  out.line(header);
  write_hourly_headings(out);
  std::string& line = out.buf();
  for (int i = 1; i <= g.nday; ++i) {
    for (int j = 1; j <= g.mxhr; ++j) {
      const int32_t stamp = st.idatime(j, i);
      if (stamp == kMissingStamp) continue;
      const int32_t month_day = caldate(stamp_year(stamp), stamp_day(stamp));
      const int32_t month = month_day / 100, day = month_day % 100;
      dates.month[std::size_t(i - 1)] = month;
      dates.day[std::size_t(i - 1)] = day;
      line.push_back(' ');
      put_month_day(line, month, day);
      line.push_back(',');
      put_int(line, stamp_hour(stamp), 2, 2);
      const PoolStats& hour = st.hourly(j, i);
      for (const HourlyColumn& c : kHourly) {
        line.push_back(',');
        put_fixed(line, value_of(hour, c.stat), 12, 2);
      }
      out.end_line();
    }
  }
  out.flush();
  return dates;
}

// ---- daily summary and daily station report ----------------------------------

// A statistic of the daily and the daily-per-station families, with its label
// in each report. Direction has no RMSE or IOA rows.
struct DayRow {
  Statistic stat;
  const char* daily_label;    // right-justified in 28 characters
  const char* station_label;  // 28 characters, written at full length
};

constexpr DayRow kDayRows[] = {
    {{&PoolStats::s, &QuantityStats::mobs}, "Wind Spd,   Mean OBS,(m/s),",
     "Wind Spd,   Mean OBS,(m/s) ,"},
    {{&PoolStats::s, &QuantityStats::mprd}, "Wind Spd,   Mean PRD,(m/s),",
     "Wind Spd,   Mean PRD,(m/s) ,"},
    {{&PoolStats::s, &QuantityStats::bias}, "Wind Spd,       Bias,(m/s),",
     "Wind Spd,       Bias,(m/s) ,"},
    {{&PoolStats::s, &QuantityStats::err}, "Wind Spd,Gross Error,(m/s),",
     "Wind Spd,Gross Error,(m/s) ,"},
    {{&PoolStats::s, &QuantityStats::rmse}, "Wind Spd,       RMSE,(m/s),",
     "Wind Spd,       RMSE,(m/s) ,"},
    {{&PoolStats::s, &QuantityStats::rmses}, "Wind Spd,   Sys RMSE,(m/s),",
     "Wind Spd,   Sys RMSE,(m/s) ,"},
    {{&PoolStats::s, &QuantityStats::rmseu}, "Wind Spd, Unsys RMSE,(m/s),",
     "Wind Spd, Unsys RMSE,(m/s) ,"},
    {{&PoolStats::s, &QuantityStats::ioa}, "Wind Spd,        IOA,     ,",
     "Wind Spd,        IOA,      ,"},
    {{&PoolStats::d, &QuantityStats::mobs}, "Wind Dir,   Mean OBS,(deg),",
     "Wind Dir,   Mean OBS,(deg) ,"},
    {{&PoolStats::d, &QuantityStats::mprd}, "Wind Dir,   Mean PRD,(deg),",
     "Wind Dir,   Mean PRD,(deg) ,"},
    {{&PoolStats::d, &QuantityStats::bias}, "Wind Dir,       Bias,(deg),",
     "Wind Dir,       Bias,(deg) ,"},
    {{&PoolStats::d, &QuantityStats::err}, "Wind Dir,Gross Error,(deg),",
     "Wind Dir,Gross Error,(deg) ,"},
    {{&PoolStats::t, &QuantityStats::mobs}, "Temprtr ,     Mean OBS,(K),",
     "Temprtr ,   Mean OBS,(K)   ,"},
    {{&PoolStats::t, &QuantityStats::mprd}, "Temprtr ,     Mean PRD,(K),",
     "Temprtr ,   Mean PRD,(K)   ,"},
    {{&PoolStats::t, &QuantityStats::bias}, "Temprtr ,         Bias,(K),",
     "Temprtr ,       Bias,(K)   ,"},
    {{&PoolStats::t, &QuantityStats::err}, "Temprtr ,  Gross Error,(K),",
     "Temprtr ,Gross Error,(K)   ,"},
    {{&PoolStats::t, &QuantityStats::rmse}, "Temprtr ,         RMSE,(K),",
     "Temprtr ,       RMSE,(K)   ,"},
    {{&PoolStats::t, &QuantityStats::rmses}, "Temprtr ,     Sys RMSE,(K),",
     "Temprtr ,   Sys RMSE,(K)   ,"},
    {{&PoolStats::t, &QuantityStats::rmseu}, "Temprtr ,   Unsys RMSE,(K),",
     "Temprtr , Unsys RMSE,(K)   ,"},
    {{&PoolStats::t, &QuantityStats::ioa}, "Temprtr ,          IOA,   ,",
     "Temprtr ,        IOA,      ,"},
    {{&PoolStats::q, &QuantityStats::mobs}, "Humdity ,  Mean OBS,(pcnt),",
     "Humdity ,   Mean OBS,(pcnt),"},
    {{&PoolStats::q, &QuantityStats::mprd}, "Humdity ,  Mean PRD,(pcnt),",
     "Humdity ,   Mean PRD,(pcnt),"},
    {{&PoolStats::q, &QuantityStats::bias}, "Humdity ,      Bias,(pcnt),",
     "Humdity ,       Bias,(pcnt),"},
    {{&PoolStats::q, &QuantityStats::err}, "Humdity ,Gross Error,(pcnt),",
     "Humdity ,Gross Error,(pcnt),"},
    {{&PoolStats::q, &QuantityStats::rmse}, "Humdity ,      RMSE,(pcnt),",
     "Humdity ,       RMSE,(pcnt),"},
    {{&PoolStats::q, &QuantityStats::rmses}, "Humdity ,  Sys RMSE,(pcnt),",
     "Humdity ,   Sys RMSE,(pcnt),"},
    {{&PoolStats::q, &QuantityStats::rmseu}, "Humdity ,Unsys RMSE,(pcnt),",
     "Humdity , Unsys RMSE,(pcnt),"},
    {{&PoolStats::q, &QuantityStats::ioa}, "Humdity ,       IOA,      ,",
     "Humdity ,        IOA,      ,"},
};

// ---- daily summary report --------------------------------------------------

// Values per line of the daily summary, date cells per line of its date line.
constexpr int kPerLine = 32;

void write_daily(const General& g, const StatFields& st, TextSink& sink,
                 const std::string& header, const DayDates& dates) {
  const int nday = g.nday;
  ChunkedLines out(sink);
  std::string& line = out.buf();
  out.line(header);

  line.append(22, ' ');
  line.append(", , ");
  int cells = 0;
  for (int i = 1; i <= nday; ++i) {
    if (cells == kPerLine) {
      out.end_line();
      cells = 0;
    }
    line.append(" ,    ");
    put_month_day(line, dates.month[std::size_t(i - 1)], dates.day[std::size_t(i - 1)]);
    ++cells;
  }
  // The empty field above the row means; a full last line has no room for it.
  if (cells < kPerLine) line.append(" ,    ");
  out.end_line();

  for (const DayRow& row : kDayRows) {
    put_text(line, row.daily_label, 28);
    int on_line = 0;
    auto value = [&](float v) {
      if (on_line == kPerLine) {
        out.end_line();
        on_line = 0;
      }
      put_fixed(line, v, 10, 2);
      line.push_back(',');
      ++on_line;
    };
    // The row mean is over the days that have a value; a missing day (or one
    // that is not a number) must not drag the mean with it. Summed in double,
    // as the kernels sum: a year of values near 300 K would lose digits in float.
    double sum = 0.0;
    int32_t count = 0;
    for (int i = 1; i <= nday; ++i) {
      const float v = value_of(st.daily(i), row.stat);
      value(v);
      if (v != kMissing && !std::isnan(v)) {
        sum += static_cast<double>(v);
        ++count;
      }
    }
    value(count > 0 ? static_cast<float>(sum / static_cast<double>(count)) : kMissing);
    out.end_line();
  }
  out.flush();
}

// ---- daily station report ------------------------------------------------

void write_station(const General& g, const StatFields& st, const SiteFields& sites,
                   TextSink& sink, const std::string& header, const DayDates& dates) {
  ChunkedLines out(sink);
  std::string& line = out.buf();
  out.line(header);

  put_text(line, "Num Days = ", 15);
  put_int(line, g.nday, 5);
  put_text(line, "Num Sites = ", 15);
  put_int(line, g.nsite, 5);
  out.end_line();
  out.line(" mo/dy,Station        ,lon. (deg),lat. (deg),"
           "Variabl,Metric     ,Unit  ,Value ");

  out.flush();
  // Each day's stations, in blocks, are pieces formatted side by side and
  // written in order.
  constexpr int kSitesPerPiece = 128;
  const std::size_t blocks = std::size_t((std::max(g.nsite, 0) + kSitesPerPiece - 1) / kSitesPerPiece);
  write_in_order(
      std::size_t(std::max(g.nday, 0)) * blocks, std::size_t(2 * worker_threads()),
      [&](std::size_t piece, std::string& text) {
        const int i = int(piece / blocks) + 1;
        const int first = int(piece % blocks) * kSitesPerPiece + 1;
        const int last = std::min(g.nsite, first + kSitesPerPiece - 1);
        std::string prefix;  // date, name and position: shared by a station's lines
        prefix.reserve(64);
        for (int n = first; n <= last; ++n) {
          prefix.clear();
          prefix.push_back(' ');
          put_month_day(prefix, dates.month[std::size_t(i - 1)], dates.day[std::size_t(i - 1)]);
          prefix.push_back(',');
          put_value_text(prefix, sites.namsit(n), 15);
          prefix.push_back(',');
          put_fixed(prefix, sites.ylonlist(n), 10, 4);
          prefix.push_back(',');
          put_fixed(prefix, sites.xlatlist(n), 10, 4);
          prefix.push_back(',');

          const PoolStats& day = st.station(n, i);
          for (const DayRow& row : kDayRows) {
            const float v = value_of(day, row.stat);
            if (v == kMissing || std::isnan(v)) continue;
            text.append(prefix);
            text.append(row.station_label);
            put_fixed(text, v, 10, 4);
            text.push_back('\n');
          }
        }
      },
      [&](std::string_view text) {
        if (!text.empty()) sink.write(text);
      });
}

}  // namespace

void wrtfils(const General& general, const StatFields& st, const SiteFields& sites,
             TextSink& hourly, TextSink& daily, TextSink& station, std::string_view note,
             float progver, int32_t proglev) {
  // The store's extents are fixed when it is created; writers that disagreed
  // with it about the days and sites would read past its arrays.
  const int nsite = general.nsite;
  if (!store_matches(st, nsite, general.mxhr, general.nday) || sites.namsit.size() < nsite ||
      sites.ylonlist.size() < nsite || sites.xlatlist.size() < nsite)
    refuse("Reports: the statistics store does not match the run's days and sites");
  const std::string header = report_header(note, progver, proglev);
  const DayDates dates = write_hourly(general, st, hourly, header);
  write_daily(general, st, daily, header, dates);
  write_station(general, st, sites, station, header, dates);
}

}  // namespace vz
