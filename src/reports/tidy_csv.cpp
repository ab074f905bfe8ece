#include "reports/tidy_csv.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "core/failure.h"
#include "core/format.h"
#include "core/missing.h"
#include "core/parallel.h"
#include "core/tidy_text.h"
#include "reports/tidy_groups.h"
#include "stats/calm.h"
#include "stats/kernels.h"

namespace vz {

namespace {

// A statistic, or nothing when it has no value.
void put_value(std::string& row, float v) {
  row.push_back(',');
  if (has_value(v)) put_shortest(row, v);
}

// A station name without its trailing blanks.
std::string_view trimmed_name(const std::string& name) {
  const std::size_t end = name.find_last_not_of(' ');
  return std::string_view(name).substr(0, end == std::string::npos ? 0 : end + 1);
}

// The group and its counts; a column per metric follows (kTidyMetrics).
constexpr std::string_view kGroupHeader =
    "scope,station,role,start,end,start_utc,end_utc,variable,unit,n_obs,n_pairs";

// A role as the CSV files name it; empty for none.
std::string_view role_name(StationRole role) {
  switch (role) {
    case StationRole::input: return "input";
    case StationRole::independent: return "independent";
    case StationRole::none: break;
  }
  return "";
}

// The role of site n, none when no site has one.
StationRole role_of(const std::vector<StationRole>& roles, int n) {
  return roles.empty() ? StationRole::none : roles[std::size_t(n - 1)];
}

// A group's hours: local with the offset, and in UTC for R.
struct GroupTimes {
  std::string start, end, start_utc, end_utc;
};

// Where a group's rows stand: combine's rows have their label before them
// and their sample after them (both empty for a run's).
struct RowFrame {
  std::string_view before, after;
};

// One row of a group: its variable's counts, a column per metric, then the
// bootstrap intervals of a period or station-period group (empty fields for
// every other group, and without them).
void put_row(ChunkedLines& out, std::string_view scope, std::string_view station,
             StationRole role, const GroupTimes& times, const TidyPool& r, const TidyVariable& v,
             const PoolIntervals* intervals, const RowFrame& frame) {
  std::string& row = out.buf();
  const QuantityStats& q = quantity_of(r, v);
  row.append(frame.before);
  row.append(scope);
  row.push_back(',');
  put_csv_field(row, station);
  row.push_back(',');
  row.append(role_name(role));
  row.push_back(',');
  for (const std::string* time : {&times.start, &times.end, &times.start_utc, &times.end_utc}) {
    row.append(*time);
    row.push_back(',');
  }
  row.append(v.name);
  row.push_back(',');
  row.append(v.unit);
  row.push_back(',');
  row.append(int_text(q.n_obs));
  row.push_back(',');
  row.append(int_text(q.n_pairs));
  for (const TidyMetric& m : kTidyMetrics) put_value(row, metric_value(r, v, m));
  // The wind vector has no intervals.
  const QuantityIntervals* qi = intervals != nullptr ? intervals_of(*intervals, v) : nullptr;
  for (const TidyInterval& c : kTidyIntervals) {
    const bool has = qi != nullptr && (c.for_direction || !v.direction);
    const Interval i = has ? qi->*c.interval : Interval{};
    put_value(row, i.low);
    put_value(row, i.high);
  }
  row.append(frame.after);
  out.end_line();
}

// The rows of one group: each variable, then the wind vector.
void put_group(ChunkedLines& out, std::string_view scope, std::string_view station,
               const GroupTimes& times, const TidyPool& r, StationRole role = StationRole::none,
               const PoolIntervals* intervals = nullptr, const RowFrame& frame = {}) {
  for (const TidyVariable& v : kTidyVariables)
    put_row(out, scope, station, role, times, r, v, intervals, frame);
  put_row(out, scope, station, role, times, r, kWindVector, intervals, frame);
}

void check_extents(const General& g, const StatFields& st, const SiteFields& sites) {
  const int nsite = g.nsite;
  if (!store_matches(st, nsite, g.mxhr, g.nday) || sites.namsit.size() < nsite ||
      sites.ri.size() < nsite || sites.rj.size() < nsite || sites.xlatlist.size() < nsite ||
      sites.ylonlist.size() < nsite)
    refuse("CSV files: the statistics store does not match the run's days and sites");
}

// The header of the statistics CSV: the group, its counts, the metrics, the
// bounds of their bootstrap intervals.
void put_stats_header(std::string& header) {
  header.append(kGroupHeader);
  for (const TidyMetric& m : kTidyMetrics) {
    header.push_back(',');
    header.append(m.name);
  }
  for (const TidyInterval& c : kTidyIntervals)
    for (const char* end : {"_low", "_high"}) {
      header.push_back(',');
      header.append(c.name);
      header.append(end);
    }
}

}  // namespace

namespace {

// A piece's text, as the lines of its groups hand it over.
class PieceSink : public TextSink {
 public:
  explicit PieceSink(std::string& text) : text_(text) {}
  void write(std::string_view t) override { text_.append(t); }

 private:
  std::string& text_;
};

}  // namespace

void write_stats_csv(const General& g, const StatFields& st, const SiteFields& sites,
                     const PeriodStats& period, TextSink& sink) {
  check_extents(g, st, sites);
  if (period.station.size() != g.nsite ||
      (!period.role.empty() && period.role.size() != std::size_t(g.nsite)))
    refuse("CSV files: the period statistics do not match the run's sites");
  {
    ChunkedLines header(sink, "\r\n");  // RFC 4180 ends every record with CR LF
    put_stats_header(header.buf());
    header.end_line();
    header.flush();
  }

  // The rows in pieces formatted side by side and written in order: each
  // day's hour rows, each day's day rows, each day's station-day rows in runs
  // of stations, then the period rows (with each role's) and the
  // station-period rows in runs of stations. A piece's tidy pools are worked
  // out in it, each on its own, so the digits are those of one thread. A
  // piece is some hundred kB: a batch of them is held at a time.
  constexpr int kStationRun = 256;
  enum class Rows { hours, day, station_days, period };
  struct Piece {
    Rows rows;
    int day;           // of hours, day and station_days
    int first_station; // of station_days and period, 1-based
  };
  std::vector<Piece> pieces;
  for (int d = 1; d <= g.nday; ++d) pieces.push_back({Rows::hours, d, 0});
  for (int d = 1; d <= g.nday; ++d) pieces.push_back({Rows::day, d, 0});
  for (int d = 1; d <= g.nday; ++d)
    for (int n = 1; n <= g.nsite; n += kStationRun) pieces.push_back({Rows::station_days, d, n});
  pieces.push_back({Rows::period, 0, 1});
  for (int n = 1 + kStationRun; n <= g.nsite; n += kStationRun)
    pieces.push_back({Rows::period, 0, n});
  const auto day_times = [&g](int d) {
    return GroupTimes{day_hour_time(g, d, 0), day_hour_time(g, d, 23),
                      day_hour_time_utc(g, d, 0), day_hour_time_utc(g, d, 23)};
  };
  const GroupTimes whole{stamp_time(g, g.ibegdat), stamp_time(g, g.ienddat),
                         stamp_time_utc(g, g.ibegdat), stamp_time_utc(g, g.ienddat)};
  const bool intervals = period.resamples > 0 && period.station_intervals.size() == g.nsite;
  write_in_order(
      pieces.size(), std::size_t(2 * worker_threads()),
      [&](std::size_t index, std::string& text) {
        const Piece& piece = pieces[index];
        const int last_station = std::min(g.nsite, piece.first_station + kStationRun - 1);
        PieceSink piece_sink(text);
        ChunkedLines out(piece_sink, "\r\n");
        switch (piece.rows) {
          case Rows::hours: {
            StoreTidyPools pools(st);
            for (int h = 1; h <= g.mxhr; ++h) {
              const int32_t stamp = st.idatime(h, piece.day);
              if (stamp == kMissingStamp) continue;
              const std::string time = stamp_time(g, stamp), utc = stamp_time_utc(g, stamp);
              put_group(out, "hour", "", {time, time, utc, utc}, pools.hour(h, piece.day));
            }
            break;
          }
          case Rows::day: {
            StoreTidyPools pools(st);
            put_group(out, "day", "", day_times(piece.day), pools.day(piece.day));
            break;
          }
          case Rows::station_days: {
            const int d = piece.day;
            const GroupTimes times = day_times(d);
            StoreTidyPools pools(st);
            for (int n = piece.first_station; n <= last_station; ++n) {
              if (!has_observation(st.station(n, d))) continue;
              put_group(out, "station-day", trimmed_name(sites.namsit(n)), times,
                        pools.station_day(n, d), role_of(period.role, n));
            }
            break;
          }
          case Rows::period:
            if (piece.first_station == 1) {
              put_group(out, "period", "", whole, period.period, StationRole::none,
                        intervals ? &period.period_intervals : nullptr);
              if (!period.role.empty()) {
                put_group(out, "period-input", "", whole, period.period_input,
                          StationRole::input, intervals ? &period.period_input_intervals : nullptr);
                put_group(out, "period-independent", "", whole, period.period_independent,
                          StationRole::independent,
                          intervals ? &period.period_independent_intervals : nullptr);
              }
            }
            for (int n = piece.first_station; n <= last_station; ++n) {
              if (!has_observation(period.station(n))) continue;
              put_group(out, "station-period", trimmed_name(sites.namsit(n)), whole,
                        period.station(n), role_of(period.role, n),
                        intervals ? &period.station_intervals(n) : nullptr);
            }
            break;
        }
        out.flush();
      },
      [&](std::string_view text) {
        if (!text.empty()) sink.write(text);
      });
}

void write_pairs_csv(const General& g, const StatFields& st, const SiteFields& sites,
                     TextSink& sink, const std::vector<StationRole>& roles, float calm) {
  check_extents(g, st, sites);
  if (!roles.empty() && roles.size() != std::size_t(g.nsite))
    refuse("CSV files: the station roles do not match the run's sites");
  sink.write(
      "time,time_utc,station,role,latitude,longitude,x_grid,y_grid,obs_wind_speed,prd_wind_speed,"
      "obs_wind_direction,prd_wind_direction,obs_temperature,prd_temperature,"
      "obs_relative_humidity,prd_relative_humidity,obs_mixing_ratio,prd_mixing_ratio,obs_u,"
      "obs_v,prd_u,prd_v\r\n");
  // A station's name and position are the same in all its rows: made once.
  std::vector<std::string> station_fields(std::size_t(std::max(g.nsite, 0)));
  for (int n = 1; n <= g.nsite; ++n) {
    std::string& fields = station_fields[std::size_t(n - 1)];
    fields.push_back(',');
    put_csv_field(fields, trimmed_name(sites.namsit(n)));
    fields.push_back(',');
    fields.append(role_name(role_of(roles, n)));
    for (float v : {sites.xlatlist(n), sites.ylonlist(n), sites.ri(n), sites.rj(n)}) {
      fields.push_back(',');
      put_shortest(fields, v);
    }
  }
  // Each hour of each day is a piece, formatted side by side with others and
  // written in order.
  const std::size_t hours = std::size_t(std::max(g.nday, 0)) * std::size_t(std::max(g.mxhr, 0));
  write_in_order(
      hours, std::size_t(2 * worker_threads()),
      [&](std::size_t piece, std::string& row) {
        const int d = int(piece / std::size_t(g.mxhr)) + 1;
        const int h = int(piece % std::size_t(g.mxhr)) + 1;
        std::string time, time_utc;  // made once per hour, when a station has an observation
        const std::array<const float*, 2> mixing = mixing_columns(st, h, d);
        for (int n = 1; n <= g.nsite; ++n) {
          const PairedSet<float> p = paired_at(st, n, h, d);
          const std::size_t i = std::size_t(n - 1);
          const float obs_mixing = mixing[0] ? mixing[0][i] : kMissing;
          const float prd_mixing = mixing[1] ? mixing[1][i] : kMissing;
          float obs_speed, obs_dir, prd_speed, prd_dir;
          uv2spdr(p[kUobs], p[kVobs], obs_speed, obs_dir);
          if (is_calm(obs_speed, calm)) obs_dir = kMissing;
          if (obs_speed == kMissing && p[kTobs] == kMissing && p[kQobs] == kMissing &&
              obs_mixing == kMissing)
            continue;
          uv2spdr(p[kUprd], p[kVprd], prd_speed, prd_dir);
          if (time.empty()) {
            time = day_hour_time(g, d, h - 1);
            time_utc = day_hour_time_utc(g, d, h - 1);
          }
          row.append(time);
          row.push_back(',');
          row.append(time_utc);
          row.append(station_fields[std::size_t(n - 1)]);
          for (float v : {obs_speed, prd_speed, obs_dir, prd_dir, p[kTobs], p[kTprd], p[kQobs],
                          p[kQprd], obs_mixing, prd_mixing})
            put_value(row, v);
          // The stored components, from which combine recomputes any pool exactly.
          for (float v : {p[kUobs], p[kVobs], p[kUprd], p[kVprd]}) put_value(row, v);
          row.append("\r\n");  // RFC 4180 ends every record with CR LF
        }
      },
      [&](std::string_view text) {
        if (!text.empty()) sink.write(text);
      });
}

void write_combined_csv(const std::vector<CombinedLabel>& labels, bool with_sample,
                        TextSink& sink) {
  ChunkedLines out(sink, "\r\n");  // RFC 4180 ends every record with CR LF
  std::string& header = out.buf();
  header.append("run,");
  put_stats_header(header);
  if (with_sample) header.append(",sample");
  out.end_line();
  for (const CombinedLabel& l : labels) {
    std::string before;
    put_csv_field(before, l.label);
    before.push_back(',');
    const std::string_view after = !with_sample ? "" : l.common ? ",common" : ",own";
    for (const CombinedGroup& g : l.groups)
      put_group(out, g.scope, g.station, {g.start, g.end, g.start_utc, g.end_utc}, g.stats,
                g.role, g.intervals ? &*g.intervals : nullptr, {before, after});
  }
  out.flush();
}

}  // namespace vz
