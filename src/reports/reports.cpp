#include "reports/reports.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/output_file.h"
#include "app/run.h"
#include "core/failure.h"
#include "core/format.h"

namespace vz {

namespace {

// Lines are built in one reused buffer and handed to the sink in large
// chunks: a year's hourly report is thousands of lines.
class LineWriter {
 public:
  explicit LineWriter(TextSink& sink) : sink_(sink) { buf_.reserve(kChunk + 4096); }
  std::string& buf() { return buf_; }
  void end_line() {
    buf_.push_back('\n');
    if (buf_.size() >= kChunk) flush();
  }
  void line(std::string_view text) {
    buf_.append(text);
    end_line();
  }
  void flush() {
    if (!buf_.empty()) sink_.write(buf_);
    buf_.clear();
  }

 private:
  static constexpr std::size_t kChunk = 1 << 16;
  TextSink& sink_;
  std::string buf_;
};

// Month and day of the month of every day index.
struct DayDates {
  std::vector<int32_t> imo, idy;  // index 0 is day index 1
};

// ---- hourly statistics report ----------------------------------------------

using Hourly = Array2<float> StatFields::*;

constexpr Hourly kHourly[24] = {
    &StatFields::smobs, &StatFields::smprd, &StatFields::sbias, &StatFields::srmse,
    &StatFields::srmses, &StatFields::srmseu, &StatFields::sioa,
    &StatFields::dmobs, &StatFields::dmprd, &StatFields::dbias,
    &StatFields::tmobs, &StatFields::tmprd, &StatFields::tbias, &StatFields::trmse,
    &StatFields::trmses, &StatFields::trmseu, &StatFields::tioa,
    &StatFields::qmobs, &StatFields::qmprd, &StatFields::qbias, &StatFields::qrmse,
    &StatFields::qrmses, &StatFields::qrmseu, &StatFields::qioa,
};

std::string hourly_heading(int line) {
  static const char* const kMetrics[7] = {"Mean Obs  ,", "Mean Prd  ,", "Bias      ,",
                                          "RMSE      ,", "Sys RMSE  ,", "Unsys RMSE,",
                                          "IOA       ,"};
  std::string s;
  if (line == 2) {
    s = " mo/dy,hr,";
    for (int k = 0; k < 7; ++k) s += "Wind Spd  ,";
    for (int k = 0; k < 3; ++k) s += "Wind Dir  ,";
    for (int k = 0; k < 7; ++k) s += "Temprtr   ,";
    for (int k = 0; k < 7; ++k) s += "Humidity  ,";
  } else if (line == 3) {
    s = "      ,  ,";
    for (int k = 0; k < 7; ++k) s += kMetrics[k];
    for (int k = 0; k < 3; ++k) s += kMetrics[k];
    for (int k = 0; k < 7; ++k) s += kMetrics[k];
    for (int k = 0; k < 7; ++k) s += kMetrics[k];
  } else {
    s = "      ,  ,";
    for (int k = 0; k < 6; ++k) s += "(m/s)     ,";
    s += "          ,";
    for (int k = 0; k < 3; ++k) s += "(deg)     ,";
    for (int k = 0; k < 6; ++k) s += "(K)       ,";
    s += "          ,";
    for (int k = 0; k < 6; ++k) s += "(pcnt)    ,";
    s += "          ";  // the last cell has no comma
  }
  return s;
}

void put_date(std::string& b, int32_t mo, int32_t dy) {
  put_int(b, mo, 2, 2);
  b.push_back('/');
  put_int(b, dy, 2, 2);
}

// Writes the hourly report and returns the date of every day index: the date
// of its last stamped hour, or for a day without any stamp the calendar date
// of that day of the period.
DayDates write_hourly(const Run& run, TextSink& sink, const std::string& header) {
  const General& g = run.general;
  const StatFields& st = run.stat;
  DayDates dates;
  dates.imo.resize(static_cast<std::size_t>(g.nday));
  dates.idy.resize(static_cast<std::size_t>(g.nday));
  for (int i = 1; i <= g.nday; ++i) {
    int32_t v = caldate(g.iyear, g.ibegday + i - 1);
    dates.imo[std::size_t(i - 1)] = v / 100;
    dates.idy[std::size_t(i - 1)] = v % 100;
  }

  const Array2<float>* cols[24];
  for (int k = 0; k < 24; ++k) cols[k] = &(st.*kHourly[k]);

  LineWriter out(sink);
  out.line(header);
  for (int line = 2; line <= 4; ++line) out.line(hourly_heading(line));
  std::string& b = out.buf();
  for (int i = 1; i <= g.nday; ++i) {
    for (int j = 1; j <= g.mxhr; ++j) {
      int32_t s = st.idatime(j, i);
      if (s == kMissingStamp) continue;
      int32_t year = stamp_year(s);
      int32_t v = caldate(year, stamp_day(s));
      int32_t mo = v / 100, dy = v % 100;
      dates.imo[std::size_t(i - 1)] = mo;
      dates.idy[std::size_t(i - 1)] = dy;
      b.push_back(' ');
      put_date(b, mo, dy);
      b.push_back(',');
      put_int(b, stamp_hour(s), 2, 2);
      for (const Array2<float>* c : cols) {
        b.push_back(',');
        put_fixed(b, (*c)(j, i), 12, 2);
      }
      out.end_line();
    }
  }
  out.flush();
  return dates;
}

// ---- daily summary report --------------------------------------------------

// Values per line of the daily summary, date cells per line of its date line.
constexpr int kPerLine = 32;

struct DailyRow {
  const char* label;
  Array1<float> StatFields::*values;
};

constexpr DailyRow kDaily[28] = {
    {"Wind Spd,   Mean OBS,(m/s),", &StatFields::smobsd},
    {"Wind Spd,   Mean PRD,(m/s),", &StatFields::smprdd},
    {"Wind Spd,       Bias,(m/s),", &StatFields::sbiasd},
    {"Wind Spd,Gross Error,(m/s),", &StatFields::serrd},
    {"Wind Spd,       RMSE,(m/s),", &StatFields::srmsed},
    {"Wind Spd,   Sys RMSE,(m/s),", &StatFields::srmsesd},
    {"Wind Spd, Unsys RMSE,(m/s),", &StatFields::srmseud},
    {"Wind Spd,        IOA,     ,", &StatFields::sioad},
    {"Wind Dir,   Mean OBS,(deg),", &StatFields::dmobsd},
    {"Wind Dir,   Mean PRD,(deg),", &StatFields::dmprdd},
    {"Wind Dir,       Bias,(deg),", &StatFields::dbiasd},
    {"Wind Dir,Gross Error,(deg),", &StatFields::derrd},
    {"Temprtr ,     Mean OBS,(K),", &StatFields::tmobsd},
    {"Temprtr ,     Mean PRD,(K),", &StatFields::tmprdd},
    {"Temprtr ,         Bias,(K),", &StatFields::tbiasd},
    {"Temprtr ,  Gross Error,(K),", &StatFields::terrd},
    {"Temprtr ,         RMSE,(K),", &StatFields::trmsed},
    {"Temprtr ,     Sys RMSE,(K),", &StatFields::trmsesd},
    {"Temprtr ,   Unsys RMSE,(K),", &StatFields::trmseud},
    {"Temprtr ,          IOA,   ,", &StatFields::tioad},
    {"Humdity ,  Mean OBS,(pcnt),", &StatFields::qmobsd},
    {"Humdity ,  Mean PRD,(pcnt),", &StatFields::qmprdd},
    {"Humdity ,      Bias,(pcnt),", &StatFields::qbiasd},
    {"Humdity ,Gross Error,(pcnt),", &StatFields::qerrd},
    {"Humdity ,      RMSE,(pcnt),", &StatFields::qrmsed},
    {"Humdity ,  Sys RMSE,(pcnt),", &StatFields::qrmsesd},
    {"Humdity ,Unsys RMSE,(pcnt),", &StatFields::qrmseud},
    {"Humdity ,       IOA,      ,", &StatFields::qioad},
};

void write_daily(const Run& run, TextSink& sink, const std::string& header,
                 const DayDates& dates) {
  const int nday = run.general.nday;
  LineWriter out(sink);
  std::string& b = out.buf();
  out.line(header);

  b.append(22, ' ');
  b.append(", , ");
  int cells = 0;
  for (int i = 1; i <= nday; ++i) {
    if (cells == kPerLine) {
      out.end_line();
      cells = 0;
    }
    b.append(" ,    ");
    put_date(b, dates.imo[std::size_t(i - 1)], dates.idy[std::size_t(i - 1)]);
    ++cells;
  }
  // The empty field above the row means; a full last line has no room for it.
  if (cells < kPerLine) b.append(" ,    ");
  out.end_line();

  for (const DailyRow& row : kDaily) {
    const Array1<float>& a = run.stat.*row.values;
    put_text(b, row.label, 28);
    int on_line = 0;
    auto value = [&](float v) {
      if (on_line == kPerLine) {
        out.end_line();
        on_line = 0;
      }
      put_fixed(b, v, 10, 2);
      b.push_back(',');
      ++on_line;
    };
    // The row mean is over the days that have a value; a missing day (or one
    // that is not a number) must not drag the mean with it.
    float sum = 0.0f;
    int32_t count = 0;
    for (int i = 1; i <= nday; ++i) {
      float v = a(i);
      value(v);
      if (v != kMissing && !std::isnan(v)) {
        sum += v;
        ++count;
      }
    }
    value(count > 0 ? sum / static_cast<float>(count) : kMissing);
    out.end_line();
  }
  out.flush();
}

// ---- daily station report ------------------------------------------------

struct StationRow {
  const char* label;  // 28 characters, written at full length
  Array2<float> StatFields::*values;
};

constexpr StationRow kStation[28] = {
    {"Wind Spd,   Mean OBS,(m/s) ,", &StatFields::smobsds},
    {"Wind Spd,   Mean PRD,(m/s) ,", &StatFields::smprdds},
    {"Wind Spd,       Bias,(m/s) ,", &StatFields::sbiasds},
    {"Wind Spd,Gross Error,(m/s) ,", &StatFields::serrds},
    {"Wind Spd,       RMSE,(m/s) ,", &StatFields::srmseds},
    {"Wind Spd,   Sys RMSE,(m/s) ,", &StatFields::srmsesds},
    {"Wind Spd, Unsys RMSE,(m/s) ,", &StatFields::srmseuds},
    {"Wind Spd,        IOA,      ,", &StatFields::sioads},
    {"Wind Dir,   Mean OBS,(deg) ,", &StatFields::dmobsds},
    {"Wind Dir,   Mean PRD,(deg) ,", &StatFields::dmprdds},
    {"Wind Dir,       Bias,(deg) ,", &StatFields::dbiasds},
    {"Wind Dir,Gross Error,(deg) ,", &StatFields::derrds},
    {"Temprtr ,   Mean OBS,(K)   ,", &StatFields::tmobsds},
    {"Temprtr ,   Mean PRD,(K)   ,", &StatFields::tmprdds},
    {"Temprtr ,       Bias,(K)   ,", &StatFields::tbiasds},
    {"Temprtr ,Gross Error,(K)   ,", &StatFields::terrds},
    {"Temprtr ,       RMSE,(K)   ,", &StatFields::trmseds},
    {"Temprtr ,   Sys RMSE,(K)   ,", &StatFields::trmsesds},
    {"Temprtr , Unsys RMSE,(K)   ,", &StatFields::trmseuds},
    {"Temprtr ,        IOA,      ,", &StatFields::tioads},
    {"Humdity ,   Mean OBS,(pcnt),", &StatFields::qmobsds},
    {"Humdity ,   Mean PRD,(pcnt),", &StatFields::qmprdds},
    {"Humdity ,       Bias,(pcnt),", &StatFields::qbiasds},
    {"Humdity ,Gross Error,(pcnt),", &StatFields::qerrds},
    {"Humdity ,       RMSE,(pcnt),", &StatFields::qrmseds},
    {"Humdity ,   Sys RMSE,(pcnt),", &StatFields::qrmsesds},
    {"Humdity , Unsys RMSE,(pcnt),", &StatFields::qrmseuds},
    {"Humdity ,        IOA,      ,", &StatFields::qioads},
};

void write_station(const Run& run, TextSink& sink, const std::string& header,
                   const DayDates& dates) {
  const General& g = run.general;
  const SiteFields& sites = run.sites;
  LineWriter out(sink);
  std::string& b = out.buf();
  out.line(header);

  put_text(b, "Num Days = ", 15);
  put_int(b, g.nday, 5);
  put_text(b, "Num Sites = ", 15);
  put_int(b, g.nsite, 5);
  out.end_line();
  out.line(" mo/dy,Station        ,lon. (deg),lat. (deg),"
           "Variabl,Metric     ,Unit  ,Value ");

  const Array2<float>* rows[28];
  for (int k = 0; k < 28; ++k) rows[k] = &(run.stat.*kStation[k].values);

  std::string prefix;  // date, name and position: shared by a station's lines
  prefix.reserve(64);
  for (int i = 1; i <= g.nday; ++i) {
    for (int n = 1; n <= g.nsite; ++n) {
      prefix.clear();
      prefix.push_back(' ');
      put_date(prefix, dates.imo[std::size_t(i - 1)], dates.idy[std::size_t(i - 1)]);
      prefix.push_back(',');
      const std::string& name = sites.namsit(n);
      // A 15-character value: a shorter stored name is padded on the right.
      if (name.size() >= 15) {
        put_text(prefix, name, 15);
      } else {
        prefix.append(name);
        prefix.append(15 - name.size(), ' ');
      }
      prefix.push_back(',');
      put_fixed(prefix, sites.ylonlist(n), 10, 4);
      prefix.push_back(',');
      put_fixed(prefix, sites.xlatlist(n), 10, 4);
      prefix.push_back(',');

      for (int k = 0; k < 28; ++k) {
        float v = (*rows[k])(n, i);
        if (v == kMissing || std::isnan(v)) continue;
        b.append(prefix);
        b.append(kStation[k].label);
        put_fixed(b, v, 10, 4);
        out.end_line();
      }
    }
  }
  out.flush();
}

// The store's extents are fixed when it is created; a writer that disagrees
// with the run about them would read past the arrays.
void check_extents(const Run& run) {
  const General& g = run.general;
  const StatFields& st = run.stat;
  bool ok = g.nday >= 0 && g.nsite >= 0 && g.mxhr >= 0 && st.idatime.size1() == g.mxhr &&
            st.idatime.size2() == g.nday && run.sites.namsit.size() >= g.nsite &&
            run.sites.ylonlist.size() >= g.nsite && run.sites.xlatlist.size() >= g.nsite;
  for (Hourly h : kHourly) ok = ok && (st.*h).size1() == g.mxhr && (st.*h).size2() == g.nday;
  for (const DailyRow& r : kDaily) ok = ok && (st.*r.values).size() == g.nday;
  for (const StationRow& r : kStation)
    ok = ok && (st.*r.values).size1() == g.nsite && (st.*r.values).size2() == g.nday;
  if (!ok) refuse("Reports: the statistics store does not match the run's days and sites");
}

}  // namespace

void wrtfils(const Run& run, TextSink& hourly, TextSink& daily, TextSink& station,
             std::string_view note, float progver, int32_t proglev) {
  check_extents(run);
  const std::string header = report_header(note, progver, proglev);
  DayDates dates = write_hourly(run, hourly, header);
  write_daily(run, daily, header, dates);
  write_station(run, station, header, dates);
}

}  // namespace vz
