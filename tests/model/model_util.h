#pragma once
// Shared by the model tests: scratch files, CALMET files written with the
// writer, and running a stage to its stop.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "calmet_writer/calmet_writer.h"
#include "app/run.h"
#include "core/failure.h"
#include "model/met_fields.h"
#include "model/records.h"

namespace mtest {

namespace cw = vz::calmet_writer;

// A scratch folder of the running test, removed afterwards.
class Scratch {
 public:
  Scratch() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = std::filesystem::path(testing::TempDir()) /
           ("vzm_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~Scratch() { std::filesystem::remove_all(dir_); }
  std::string file(const std::string& name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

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

// The outcome of a stage that may stop the run.
struct Outcome {
  bool stopped = false;
  int status = -1;
  std::string message;
};
inline Outcome run_stage(const std::function<void()>& f) {
  Outcome o;
  try {
    f();
  } catch (const vz::Failure& s) {
    o.stopped = true;
    o.status = s.status();
    o.message = s.message();
  }
  return o;
}

// A run context writing its console to a string.
struct TestRun {
  std::ostringstream out;
  vz::Run run{out};
  std::string console() const { return out.str(); }
  void clear_console() { out.str(""); }
  // The grid the hourly reads use, with fields created for it.
  void grid(int nx, int ny, int nz) {
    run.domain.nx = nx;
    run.domain.ny = ny;
    run.domain.nz = nz;
    vz::alloc_met(run.met, nx, ny, nz);
  }
};

inline void open_file(vz::CalmetFile& f, const std::string& path) {
  ASSERT_TRUE(f.open(path)) << path;
}

}  // namespace mtest
