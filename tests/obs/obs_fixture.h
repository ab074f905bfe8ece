#pragma once
// Shared by the observation tests: the records a reader takes, built by hand
// (a test grid and period), input files in the test's scratch folder, and the
// console captured as text.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "core/calendar.h"
#include "core/console.h"
#include "core/fields.h"
#include "core/settings.h"
#include "core/text_file.h"
#include "model/domain.h"
#include "model/projection.h"
#include "obs/ascii_reader.h"
#include "obs/ds472_reader.h"
#include "obs/sites.h"
#include "obs/station_library.h"
#include "stats/store.h"
#include "test_support.h"
#include "test_grid.h"

namespace obstest {

// Every test of a file works in a scratch folder of its own, where Input
// writes its files.
class InScratch : public testing::Test {
 private:
  vztest::ScratchDir scratch_{"obs"};
};

// An opened TextFile over the given text, written to the current folder.
struct Input {
  Input(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
    if (!tf.open(name)) ADD_FAILURE() << "cannot open " << name;
  }
  vz::TextFile tf;
};

// The records on a 201 x 201 grid of 10 km cells centred on the projection
// origin (40 N, 97 W; true latitudes 33 and 45), for the period from day
// `first` hour 0 to day `last` hour 23 of `year`, all stations of the grid.
struct Records {
  explicit Records(int year = 2008, int first = 183, int last = 184, int itzon = -5) {
    vztest::set_test_grid(domain);
    set_period(year, first, 0, last, 23);
    general.itzon = itzon;
    whole_grid();
  }
  void set_period(int year, int first, int h1, int last, int h2) {
    general.iyear = year;
    general.ibegday = first;
    general.ibegdat = vz::make_stamp(year, first, h1);
    general.ienddat = vz::make_stamp(year, last, h2);
    general.nday = last - first + 1;
    general.nhr = 24 * general.nday - h1 - (23 - h2);
  }
  // A UTM grid instead: 40 x 30 cells of 4 km in zone 56 south, the
  // south-west grid point at easting 190 km, northing 6180 km.
  void utm_grid() {
    domain.projection = vz::MapProjection::utm;
    domain.utm_zone = 56;
    domain.utm_south = true;
    domain.x0_m = 190000.0f;
    domain.y0_m = 6180000.0f;
    domain.spacing_m = 4000.0f;
    domain.x0mm5 = 190.0f;
    domain.y0mm5 = 6180.0f;
    domain.deltax = 4.0f;
    domain.nx = 40;
    domain.ny = 30;
    whole_grid();
  }
  // As the grid set-up leaves it: a box over the whole grid.
  void whole_grid() { box(1, domain.nx, 1, domain.ny); }
  void box(int ibeg, int iend, int jbeg, int jend) {
    general.ninsite = -1;
    general.ibeg = ibeg;
    general.iend = iend;
    general.jbeg = jbeg;
    general.jend = jend;
  }
  void stations(std::initializer_list<const char*> names) {
    sites.insite.clear();
    for (const char* n : names) sites.insite.push_back(vz::fixed_text(n, 15));
    general.ninsite = int(names.size());
  }

  // The readers on these records.
  void readasc(vz::TextFile& f, int initial_capacity = 2000) {
    vz::readasc(con, warnings, general, domain, sites, stat, f, initial_capacity);
  }
  void readstatlib(vz::TextFile& f) {
    vz::readstatlib(con, warnings, general, domain, sites, stat, f);
  }
  void readtdl(vz::TextFile& f) { vz::readtdl(con, warnings, general, domain, sites, stat, {&f}); }
  std::string console() const { return out.str(); }
  // The warning lines written so far.
  std::string warned() const { return err.str(); }

  std::ostringstream out;
  vz::Console con{out};
  std::ostringstream err;
  vz::Warnings warnings{err};
  vz::General general;
  vz::Domain domain;
  vz::SiteFields sites;
  vz::StatFields stat;
};

// The console text of a sequence of free-form writes.
inline std::string lines(std::initializer_list<std::initializer_list<vz::Item>> writes) {
  std::string s;
  for (auto& w : writes) s += vz::free_form(w);
  return s;
}

inline bool contains(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}

inline int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (std::size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

}  // namespace obstest
