#pragma once
// Shared by the model tests: CALMET files written with the writer (edited
// where a fault is wanted), raw bytes in and out, and the records the model
// readers work on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calmet_writer/calmet_writer.h"
#include "core/console.h"
#include "model/domain.h"
#include "model/met_fields.h"
#include "model/calmet/records.h"
#include "test_support.h"

namespace mtest {

namespace cw = vz::calmet_writer;

inline void write_bytes(const std::string& path, const std::vector<unsigned char>& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

inline std::vector<unsigned char> read_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)),
                                    std::istreambuf_iterator<char>());
}

// A file of one header and the given hours.
inline void write_calmet(const std::string& path, const cw::Header& h,
                         const std::vector<cw::Hour>& hours, cw::Options opt = {}) {
  cw::Writer w(std::move(opt));
  ASSERT_TRUE(w.open(path));
  w.header(h);
  for (const cw::Hour& hr : hours) w.hour(hr);
  ASSERT_TRUE(w.close());
}

// Hours of constant fields, one per stamp.
inline std::vector<cw::Hour> hours_at(const std::vector<int32_t>& stamps) {
  std::vector<cw::Hour> v;
  for (int32_t s : stamps) {
    cw::Hour hr;
    hr.stamp = s;
    v.push_back(hr);
  }
  return v;
}

// Names and payload sizes of the records a header and hours produce.
struct Written {
  std::string name;
  std::size_t offset;  // of the leading length word
  std::size_t payload;
};
inline std::vector<Written> layout_of(const cw::Header& h, const std::vector<cw::Hour>& hours) {
  std::vector<Written> out;
  std::size_t at = 0;
  cw::Options opt;
  opt.edit = [&](cw::Record& r) {
    out.push_back({r.name, at, r.payload.size()});
    at += r.payload.size() + 8;
  };
  cw::Writer w(opt);
  const std::string tmp = std::filesystem::path(testing::TempDir()) /
                          ("vzm_layout_" + std::to_string(::getpid()) + ".dat");
  w.open(tmp);
  w.header(h);
  for (const cw::Hour& hr : hours) w.hour(hr);
  w.close();
  std::filesystem::remove(tmp);
  return out;
}

// The console, grid and model fields the readers take, the console going to
// a string.
struct ModelRun {
  std::ostringstream out;
  vz::Console con{out};
  vz::Domain domain;
  vz::MetFields met;
  std::string console() const { return out.str(); }
  // The grid the hourly reads use, with fields created for it.
  void grid(int nx, int ny, int nz) {
    domain.nx = nx;
    domain.ny = ny;
    domain.nz = nz;
    vz::alloc_met(met, nx, ny, nz);
  }
};

inline void open_file(vz::CalmetFile& f, const std::string& path) {
  ASSERT_TRUE(f.open(path)) << path;
}

}  // namespace mtest
