#include "app/driver.h"

#include <cerrno>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>
#include <memory>
#include <utility>

#include "app/control_file.h"
#include "core/calendar.h"
#include "core/failure.h"
#include "core/fields.h"
#include "core/format.h"
#include "core/output_file.h"
#include "core/parallel.h"
#include "core/signal_cleanup.h"
#include "core/text_file.h"
#include "model/grid.h"
#include "model/met_fields.h"
#include "model/model_source.h"
#include "model/sampling.h"
#include "obs/ascii_reader.h"
#include "obs/ds472_reader.h"
#include "obs/isd_readers.h"
#include "obs/plausibility.h"
#include "obs/station_library.h"
#include "obs/station_roles.h"
#include "obs/table_readers.h"
#include "reports/reports.h"
#include "reports/summary_page.h"
#include "reports/tidy_csv.h"
#include "stats/calm.h"
#include "stats/mixing_ratio.h"
#include "stats/pair_checks.h"
#include "stats/stats_pass.h"

namespace vz {

namespace {

// The observations are read once the first model file has shown the grid.
void read_observations(Run& run, ControlSetup& setup) {
  if (same_text(setup.obsfmt, "TARNE")) {
    readasc(run.con, run.warnings, run.general, run.domain, run.sites, run.stat, setup.ascii_obs);
  } else if (same_text(setup.obsfmt, "CSV") || same_text(setup.obsfmt, "ASOS") ||
             same_text(setup.obsfmt, "GHCNH") || same_text(setup.obsfmt, "ISD") ||
             same_text(setup.obsfmt, "ISDLT")) {
    std::vector<TextFile*> files;
    for (auto& f : setup.row_files) files.push_back(f.get());
    if (same_text(setup.obsfmt, "CSV"))
      readcsvobs(run.con, run.warnings, run.general, run.domain, run.sites, run.stat, files);
    else if (same_text(setup.obsfmt, "ASOS"))
      readasos(run.con, run.warnings, run.general, run.domain, run.sites, run.stat, files);
    else if (same_text(setup.obsfmt, "GHCNH"))
      readghcnh(run.con, run.warnings, run.general, run.domain, run.sites, run.stat, files);
    else if (same_text(setup.obsfmt, "ISDLT"))
      readisdlite(run.con, run.warnings, run.general, run.domain, run.sites, run.stat,
                  setup.station_file, files);
    else
      readisd(run.con, run.warnings, run.general, run.domain, run.sites, run.stat, files);
  } else {
    readstatlib(run.con, run.warnings, run.general, run.domain, run.sites, run.stat,
                setup.station_file);
    std::vector<TextFile*> files;
    for (auto& f : setup.ds472) files.push_back(f.get());
    readtdl(run.con, run.warnings, run.general, run.domain, run.sites, run.stat, files);
  }
  warn_listed_without_observations(run.general, run.sites, run.stat, run.warnings);
  warn_time_zone(run.general, run.sites, run.warnings);
}

// The first model file gives the run its grid, and the grid the station box.
void first_model_file(Run& run, ControlSetup& setup, ModelSource& model) {
  General& g = run.general;
  run.domain = model.set_up_grid(run.con);
  const StationBox box = station_box(g, run.domain);
  report_station_box(run.con, box);
  set_station_box(g, box);
  read_observations(run, setup);
  if (g.nsite == 0) {
    run.con.write({"Error no valid stations on list or in region "});
    run.con.write({"Check subregion definition or station list"});
    const char* selection = stations_listed(g) ? "station list" : whole_grid(g) ? "grid" : "sub-region";
    stop("  445", std::string("no station of the observations is kept: check the ") + selection +
                      " of " + setup.control.name() + " against the stations of the observation "
                      "files and the grid of " + model.name());
  }
}

// A local YYYYJJJHH stamp as a date: "2008/07/01 05:00".
std::string stamp_date(int32_t stamp) {
  const int32_t year = stamp_year(stamp), monthday = caldate(year, stamp_day(stamp));
  return int_text(year) + "/" + fmt_int(monthday / 100, 2, 2) + "/" + fmt_int(monthday % 100, 2, 2) +
         " " + fmt_int(stamp_hour(stamp), 2, 2) + ":00";
}

// What the model files give of the period, for the explanation of a stop.
std::string period_hours_given(const Run& run) {
  const General& g = run.general;
  const Array2<int32_t>& idatime = run.stat.idatime;
  long given = 0;
  int32_t first = 0, last = 0;
  for (int32_t i = 1; i <= g.nday && i <= idatime.size2(); ++i)
    for (int32_t j = 1; j <= g.mxhr && j <= idatime.size1(); ++j) {
      const int32_t stamp = make_stamp(g.iyear, g.ibegday + i - 1, j - 1);
      if (stamp < g.ibegdat || stamp > g.ienddat || idatime(j, i) != stamp) continue;
      if (given++ == 0) first = stamp;
      last = stamp;
    }
  const std::string of = " of its " + int_text(g.nhr) + " hours";
  if (given == 0) return "the model files give none" + of;
  return "the model files give " + int_text(given) + of + ", from " + stamp_date(first) + " to " +
         stamp_date(last);
}

// The first or the last hour of the period must come from some model file.
void check_coverage(Run& run, const ControlSetup& setup, int32_t stamp, const char* requested,
                    const char* which, const char* message) {
  const General& g = run.general;
  const Array2<int32_t>& idatime = run.stat.idatime;
  for (int i = 1; i <= g.nday; ++i)
    for (int j = 1; j <= g.mxhr; ++j)
      if (idatime(j, i) == stamp) return;
  run.con.write({"CALMET input files does not cover requested ", "time period "});
  run.con.write({requested, stamp});
  run.con.write({"Time in CALMET files (Local) "});
  for (int32_t i = 1; i <= g.nday; ++i)
    for (int32_t j = 1; j <= g.mxhr; ++j) run.con.write({i, j, idatime(j, i)});
  stop(message, std::string("no model file gives the period's ") + which + " hour, " +
                    stamp_date(stamp) + " local standard time (" + int_text(stamp) + "); " +
                    period_hours_given(run) + ": check the period and the CALMET files listed in " +
                    setup.control.name());
}

constexpr std::string_view kWarnModelHours = "model hours missing";

// Hours inside the period that no model file supplied: the coverage checks
// test only the first and the last hour.
void warn_uncovered_hours(Run& run) {
  const General& g = run.general;
  const Array2<int32_t>& idatime = run.stat.idatime;
  constexpr int kStampsShown = 5;
  long count = 0;
  std::string first;
  for (int32_t i = 1; i <= g.nday && i <= idatime.size2(); ++i)
    for (int32_t j = 1; j <= g.mxhr && j <= idatime.size1(); ++j) {
      const int32_t stamp = make_stamp(g.iyear, g.ibegday + i - 1, j - 1);
      if (stamp < g.ibegdat || stamp > g.ienddat || idatime(j, i) == stamp) continue;
      if (++count <= kStampsShown) first += (count > 1 ? ", " : "") + int_text(stamp);
    }
  if (count == 0) return;
  run.warnings.warn(kWarnModelHours, int_text(count) + (count == 1 ? " hour" : " hours") +
                                       " of the period are in no model file: " + first +
                                       (count > kStampsShown ? ", ..." : "") +
                                       " (local standard time, YYYYJJJHH)");
}

// The count lines of warnings not shown come at the end of the run, however it ends.
struct FinishWarnings {
  Warnings& warnings;
  ~FinishWarnings() { warnings.finish(); }
};
// The tidy outputs only read the store and the period pools: with more than
// one asked for, each is made on a thread of its own while the others are
// (their files are temporary files, which no write to a closed pipe can
// reach). A failure is raised in the order they would be written one after
// the other: the statistics CSV, the pairs CSV, the page.
void write_tidy_outputs(Run& run, ControlSetup& setup, const CommandLine& cl,
                        const PeriodStats& period) {
  std::vector<std::function<void()>> outputs;
  std::vector<OutputFile*> files;
  if (!cl.csv.empty()) {
    outputs.push_back([&] {
      write_stats_csv(run.general, run.stat, run.sites, period, setup.stats_csv);
    });
    files.push_back(&setup.stats_csv);
  }
  if (!cl.pairs_csv.empty()) {
    outputs.push_back([&] {
      write_pairs_csv(run.general, run.stat, run.sites, setup.pairs_csv, period.role, cl.calm);
    });
    files.push_back(&setup.pairs_csv);
  }
  if (!cl.html.empty()) {
    outputs.push_back([&] {
      write_summary_page(run.general, run.stat, run.sites, period, setup.note, kProgver,
                         kProglev, setup.html, &run.domain);
    });
    files.push_back(&setup.html);
  }
  bool side_by_side = outputs.size() > 1 && worker_threads() > 1;
  for (const OutputFile* f : files) side_by_side = side_by_side && f->to_temporary();
  if (!side_by_side) {
    for (const std::function<void()>& output : outputs) output();
    return;
  }
  std::vector<std::exception_ptr> failed(outputs.size());
  const auto make = [&outputs, &failed](std::size_t k) {
    try {
      outputs[k]();
    } catch (...) {
      failed[k] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  std::vector<std::size_t> here = {0};  // made on this thread, in order
  for (std::size_t k = 1; k < outputs.size(); ++k) {
    try {
      threads.push_back(start_helper_thread(make, k));
    } catch (const std::system_error&) {
      here.push_back(k);  // no thread to be had: made here after the others
    }
  }
  for (std::size_t k : here) make(k);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
}

}  // namespace

RunEnd run_vuzaduda(std::ostream& console, std::ostream& errors, int argc,
                    const char* const* argv) {
  const CommandLine cl = parse_command_line(argc, argv);
  Run run(console, errors);
  // The period pools cost as much memory as the store: only when asked for,
  // and weighed with the store.
  run.stat.period_pools = !cl.csv.empty() || !cl.html.empty();
  // The mixing ratio is the tidy outputs' alone: its arrays exist only for them.
  run.stat.mixing_ratio = run.stat.period_pools || !cl.pairs_csv.empty();
  FinishWarnings finish_warnings{run.warnings};
  if (cl.version) {
    run.con.line(version_line());
    return RunEnd::usage_shown;
  }
  ControlSetup setup;
  print_version(run);
  if (!read_control(run, setup, cl)) return RunEnd::usage_shown;
  open_option_outputs(setup, cl);

  bool first = true;
  ListedStations listed;  // the first model file's surface stations
  HourFiles hour_files;  // for the warning about hours that two model files give
  for (;;) {
    std::string_view line;
    if (setup.control.next(line) != TextFile::Status::ok) break;
    std::string field = char_field(line, 1, 256);
    std::string path = file_name_of(field);
    const std::unique_ptr<ModelSource> model = open_model_source(path);
    if (!model) fail_io(path, "cannot open CALMET file", errno);
    check_distinct(setup, path, false, "CALMET file");
    // A WRF file is named as what it is; a CALMET file's line stays as it was.
    const std::string opened = "Opened " + std::string(model->format()) + " file:";
    run.con.write({opened, int32_t{20}, field});
    const bool first_file = first;
    if (first) {
      first = false;
      first_model_file(run, setup, *model);
    }
    getcalmet(run.con, run.warnings, run.domain, run.met, run.general, run.stat,
              {run.sites.ri, run.sites.rj, run.sites.rk}, *model, &hour_files);
    if (first_file) listed = model->listed_stations();
  }
  if (first) {
    // Without a model file the observations are never read and nothing covers the period.
    run.con.write({"No CALMET file is listed after the station lines of the control file"});
    stop(" 4478", "no CALMET file is listed after the station lines of the control file " +
                      setup.control.name() + " (it ends at line " +
                      int_text(setup.control.line_number()) + "); list the model files there");
  }

  check_coverage(run, setup, run.general.ibegdat, "Requested begin time (Local,YYYYJJJHH) ", "first",
                 " 4478");
  check_coverage(run, setup, run.general.ienddat, "Requested ending time (Local,YYYYJJJHH) ", "last",
                 " 4479");
  warn_uncovered_hours(run);
  warn_sites_without_predictions(run.general, run.sites, run.stat, run.domain.nx, run.domain.ny,
                                 run.warnings);
  warn_pair_mistakes(run.general, run.stat, run.warnings);
  finish_mixing_ratio(run.stat);

  // The console so far goes out before any report text, for a report
  // written to the console's own stream (/dev/stdout).
  run.con.flush();
  const bool want_period = run.stat.period_pools;
  PeriodStats period;
  // Input and independent stations, for the tidy outputs alone.
  if (!cl.csv.empty() || !cl.pairs_csv.empty() || !cl.html.empty()) {
    RoleFinding roles =
        find_roles(run.domain, listed, run.sites.ri, run.sites.rj, run.general.nsite);
    run.warnings.note(role_note(roles));
    period.role = std::move(roles.role);
  }
  stats(run.general, run.stat, {run.sites.namsit, run.sites.ri, run.sites.rj}, setup.outvector,
        setup.outvector ? &setup.pairs : nullptr, setup.note, kProgver, kProglev,
        want_period ? &period : nullptr);
  wrtfils(run.general, run.stat, run.sites, setup.hourly, setup.daily, setup.station, setup.note,
          kProgver, kProglev);
  // The reports are written: from here on the direction statistics may leave the calms out.
  if (want_period && cl.calm_given) leave_out_calms(run.general, run.stat, period, cl.calm);
  if (want_period && cl.bootstrap > 0)
    bootstrap_periods(run.general, run.stat, cl.bootstrap, cl.calm, period);
  write_tidy_outputs(run, setup, cl, period);

  // Only a complete run replaces the report files, all of them together;
  // a console log that could not be written is no complete run.
  run.con.flush();
  commit_all({&setup.hourly, &setup.daily, &setup.station, &setup.pairs, &setup.stats_csv,
              &setup.pairs_csv, &setup.html});

  // The records are released with the run context.
  return RunEnd::finished;
}

}  // namespace vz
