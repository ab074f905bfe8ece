/*
 * Copies the hours of one opened model file into the store at the run's stations. getcalmet checks
 * the table sizes and the file's format, gives the source the sample points, then pulls hours
 * until the source ends or a stamp passes the period. Each hour kept is written to the day and
 * hour slot its stamp gives, over what an earlier file left there. When the caller passes
 * hour_files, it carries from call to call which file filled each slot, so that repeated hours are
 * refused or reported.
 */
#include "model/sampling.h"

#include <cstddef>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/failure.h"
#include "core/format.h"
#include "core/missing.h"
#include "core/settings.h"
#include "core/warnings.h"
#include "model/model_source.h"
#include "stats/store.h"

namespace vz {

namespace {

// A stamp inside the period must address a slot of the store.
[[noreturn]] void refuse_stamp(Console& con, const ModelSource& source, int32_t stamp,
                               const char* why) {
  const std::string what = std::string(source.format()) + " hour stamp";
  con.write({what, stamp, why});
  refuse(what + " " + int_text(stamp) + " " + why + " in file: " + source.name());
}

}  // namespace

void getcalmet(Console& con, Warnings& warnings, Domain& domain, MetFields& met, const General& g,
               StatFields& st, const SitePositions& s, ModelSource& source, HourFiles* hour_files) {
  // The station loops below run to nsite without checking sizes again.
  if (s.ri.size() < g.nsite || s.rj.size() < g.nsite || s.rk.size() < g.nsite ||
      st.uprd.size1() < g.nsite)
    refuse("Site tables or store smaller than the number of sites");
  // With no names yet this is the run's first file, which sets the format that later ones must
  // match.
  if (hour_files != nullptr && !hour_files->names.empty() && hour_files->format != source.format())
    refuse("model files of two kinds in one run: " + hour_files->names.front() + " is a " +
           hour_files->format + " file, " + source.name() + " a " + std::string(source.format()) +
           " file; a run reads the model files of one kind");
  std::vector<SamplePoint> points;
  points.reserve(std::size_t(g.nsite > 0 ? g.nsite : 0));
  // Station n becomes points[n - 1]; a column position of 10.5 becomes 10.0, and the level loses
  // any fraction.
  for (int n = 1; n <= g.nsite; ++n)
    points.push_back({s.ri(n) - 0.5f, s.rj(n) - 0.5f, int(s.rk(n))});
  const bool pressure = st.has_mixing_ratio();
  source.sample_surface_pressure(pressure);
  source.begin_hours(con, warnings, g, domain, met, std::move(points));

  // Hours an earlier file gave too, by that file: how many, the first and the last.
  struct Overlap {
    int32_t hours = 0, first = 0, last = 0;
  };
  // Entry k counts the hours shared with file k + 1; files are numbered from 1 because 0 in
  // file_of marks an hour no file has given.
  std::vector<Overlap> overlaps;
  int32_t this_file = 0;
  if (hour_files != nullptr) {
    hour_files->names.push_back(source.name());
    hour_files->format = std::string(source.format());
    this_file = int32_t(hour_files->names.size());
    overlaps.resize(hour_files->names.size());
    // Only newly added slots become 0; the entries of earlier files stay.
    hour_files->file_of.resize(std::size_t(st.idatime.size1()) * std::size_t(st.idatime.size2()), 0);
  }

  const std::string found = "Found " + std::string(source.format()) + " day/hour:";
  while (const ModelHour* h = source.next_hour(con)) {
    const int32_t stamp = h->stamp;
    // Stamp 202403205 gives day 32 and hour 5.
    const int32_t calday = (stamp / 100) % 1000;  // day of the year
    const int32_t calhr = stamp % 100;            // hour
    // Year, day and hour stand in falling weight, so comparing stamps as integers compares times.
    if (stamp < g.ibegdat) {
      con.write({"Met date ", stamp, " Before proc. date ", g.ibegdat});
      continue;
    }
    if (stamp > g.ienddat) break;  // the rest of the file is not read

    if (calhr < 0 || calhr > 23) refuse_stamp(con, source, stamp, "has an hour outside 0-23");
    // With ibegday 30, day 32 is stored as day 3; with ibegday 365, day 1 of the next year gives
    // -363 and is refused below.
    const int32_t iday = calday - g.ibegday + 1;  // day index of the store, 1-based
    const int32_t ihr = calhr + 1;                // hour index of the store, 1-based
    if (iday < 1 || iday > st.idatime.size2() || ihr > st.idatime.size1())
      refuse_stamp(con, source, stamp, "lies outside the stored period");
    con.write({found, calday, calhr, iday, ihr});
    if (hour_files != nullptr) {
      // A reference into the table, so assigning to it further down records the new owner of the
      // slot.
      int32_t& by = hour_files->file_of[std::size_t(iday - 1) * std::size_t(st.idatime.size1()) +
                                        std::size_t(ihr - 1)];
      // Tested before anything is stored. An hour given twice by this same file is refused here
      // too, while the count below takes in earlier files only.
      if (by != 0 && source.refuses_repeated_hours())
        refuse("the model files " + hour_files->names[std::size_t(by - 1)] + " and " +
               source.name() + " both give the hour " + int_text(stamp) +
               " (local standard time, YYYYJJJHH); " + std::string(source.format()) +
               " files of a run must not overlap: choose one of them for each hour");
      if (by != 0 && by != this_file) {
        Overlap& o = overlaps[std::size_t(by - 1)];
        if (o.hours++ == 0) o.first = stamp;
        o.last = stamp;
      }
      by = this_file;
    }
    st.idatime(ihr, iday) = stamp;
    for (int n = 1; n <= g.nsite; ++n) {
      const std::size_t i = std::size_t(n - 1);
      set_predicted(st, n, ihr, iday, {h->u[i], h->v[i], h->t[i], h->q[i]});
    }
    if (pressure) {
      // A source without a pressure leaves it missing, not an earlier file's.
      for (int n = 1; n <= g.nsite; ++n) {
        const std::size_t i = std::size_t(n - 1);
        st.pmod(n, ihr, iday) = i < h->surface_hpa.size() ? h->surface_hpa[i] : kMissing;
      }
    }
  }
  // Without hour_files the list is empty, so the pointer is not touched here. Each earlier file
  // that shares hours gets one warning.
  for (std::size_t k = 0; k < overlaps.size(); ++k) {
    const Overlap& o = overlaps[k];
    if (o.hours == 0) continue;
    warnings.warn(kWarnSameHour,
                  "the model files " + hour_files->names[k] + " and " + source.name() +
                      " both give " + int_text(o.hours) + (o.hours == 1 ? " hour" : " hours") +
                      " of the period (" + int_text(o.first) +
                      (o.hours == 1 ? "" : " to " + int_text(o.last)) +
                      ", local standard time); the values of " + source.name() + " are used");
  }
}

}  // namespace vz
