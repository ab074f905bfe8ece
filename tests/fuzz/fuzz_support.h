#pragma once
// Shared by the fuzz targets: the input as a file (the readers read files),
// a console that takes everything and keeps nothing, and the records of a
// small run for the observation readers.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>

#include "core/calendar.h"
#include "core/console.h"
#include "core/settings.h"
#include "core/warnings.h"
#include "model/domain.h"
#include "model/projection.h"
#include "obs/sites.h"
#include "test_grid.h"
#include "stats/store.h"

namespace vzfuzz {

// Writes the input to a file of the current folder (a scratch folder of the
// fuzz runner) and gives its name.
inline std::string input_file(const uint8_t* data, std::size_t size, const char* name) {
  const std::string path = std::string(name) + "_" + std::to_string(::getpid());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  if (std::fclose(f) != 0) std::abort();
  return path;
}

// Writes a fixed file the readers may be pointed at.
inline void fixed_file(const char* path, const std::string& text) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) std::abort();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// A stream that takes every character and keeps none.
class Discard : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct NullStream {
  Discard buffer;
  std::ostream stream{&buffer};
};

// The records the observation readers take: a 201 x 201 grid of 10 km cells
// centred on the projection origin (40 N, 97 W), the period 2008-07-01 0 h
// to 07-02 23 h in EST, every station of the grid.
struct ObsRecords {
  ObsRecords() {
    vztest::set_test_grid(domain);
    general.iyear = 2008;
    general.ibegday = 183;
    general.ibegdat = vz::make_stamp(2008, 183, 0);
    general.ienddat = vz::make_stamp(2008, 184, 23);
    general.nday = 2;
    general.nhr = 48;
    general.itzon = -5;
    general.ninsite = -1;  // a box over the whole grid, as the grid set-up leaves it
    general.ibeg = 1;
    general.iend = domain.nx;
    general.jbeg = 1;
    general.jend = domain.ny;
  }
  NullStream out, errors;
  vz::Console con{out.stream};
  vz::Warnings warnings{errors.stream};
  vz::General general;
  vz::Domain domain;
  vz::SiteFields sites;
  vz::StatFields stat;
};

}  // namespace vzfuzz
