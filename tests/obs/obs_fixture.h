#pragma once
// Shared by the observation tests: a hand-made Run, temporary input files and
// the console captured as text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "app/run.h"
#include "core/failure.h"
#include "core/fields.h"
#include "core/console.h"
#include "core/text_file.h"
#include "model/projection.h"

namespace obstest {

// A text file in the test's temporary folder, removed afterwards.
class TempFile {
 public:
  TempFile(const std::string& name, const std::string& text) {
    static int serial = 0;
    path_ = std::filesystem::path(testing::TempDir()) /
            ("vz_obs_" + std::to_string(::getpid()) + "_" + std::to_string(++serial) + "_" + name);
    std::ofstream f(path_, std::ios::binary);
    f << text;
  }
  ~TempFile() { std::filesystem::remove(path_); }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// An opened TextFile over the given text.
struct Input {
  Input(const std::string& name, const std::string& text) : file(name, text) {
    if (!tf.open(file.path())) ADD_FAILURE() << "cannot open " << file.path();
  }
  TempFile file;
  vz::TextFile tf;
};

// A Run on a 201 x 201 grid of 10 km cells centred on the projection origin
// (40 N, 97 W; true latitudes 33 and 45), for the period from day `first`
// hour 0 to day `last` hour 23 of `year`.
struct TestRun {
  explicit TestRun(int year = 2008, int first = 183, int last = 184, int itzon = -5) : run(out) {
    vz::Domain& d = run.domain;
    d.clat = 40.0f;
    d.clon = -97.0f;
    d.tlat1 = 33.0f;
    d.tlat2 = 45.0f;
    d.x0mm5 = -1000.0f;
    d.y0mm5 = -1000.0f;
    d.deltax = 10.0f;
    d.nx = 201;
    d.ny = 201;
    d.nz = 1;
    d.cone_factor = vz::cone_factor(d.tlat1, d.tlat2);
    set_period(year, first, 0, last, 23);
    run.general.itzon = itzon;
    whole_grid();
  }
  void set_period(int year, int first, int h1, int last, int h2) {
    vz::General& g = run.general;
    g.iyear = year;
    g.ibegday = first;
    g.ibegdat = vz::make_stamp(year, first, h1);
    g.ienddat = vz::make_stamp(year, last, h2);
    g.nday = last - first + 1;
    g.nhr = 24 * g.nday - h1 - (23 - h2);
  }
  void whole_grid() {
    vz::General& g = run.general;
    g.ninsite = -1;
    g.ibeg = 1;
    g.iend = run.domain.nx;
    g.jbeg = 1;
    g.jend = run.domain.ny;
  }
  void stations(std::initializer_list<const char*> names) {
    run.sites.insite.clear();
    for (const char* n : names) run.sites.insite.push_back(vz::fixed_text(n, 15));
    run.general.ninsite = int(names.size());
  }
  std::string console() const { return out.str(); }
  std::ostringstream out;
  vz::Run run;
};

// The console text of a sequence of free-form writes.
inline std::string lines(std::initializer_list<std::initializer_list<vz::Item>> writes) {
  std::string s;
  for (auto& w : writes) s += vz::free_form(w);
  return s;
}

// Runs f, expecting it to end the run; returns the exit status (or -1).
template <class F>
int stop_status(F&& f) {
  try {
    f();
  } catch (const vz::Failure& s) {
    return s.status();
  }
  return -1;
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
