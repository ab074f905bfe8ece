#pragma once
// Shared by the tests: scratch folders and running the whole program in-process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "core/failure.h"

namespace vztest {

// A fresh folder that the test works in; the previous working folder comes back after.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name) {
    dir_ = std::filesystem::path(testing::TempDir()) /
           ("vz_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  const std::filesystem::path& path() const { return dir_; }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream f(dir_ / name, std::ios::binary);
    f << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream f(dir_ / name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  std::vector<std::string> files() const {
    std::vector<std::string> v;
    for (auto& e : std::filesystem::directory_iterator(dir_)) v.push_back(e.path().filename());
    std::sort(v.begin(), v.end());
    return v;
  }

 private:
  std::filesystem::path dir_, old_;
};

struct Outcome {
  std::string console;  // standard output
  std::string message;  // what would go to standard error
  int status = -1;
};

// Runs body(console, argc, argv) as main runs the program: a Failure becomes
// the outcome's message and status; a normal return is status 0, with the
// completion line when body says the run finished.
template <class Body>
Outcome capture(const std::vector<std::string>& args, Body body) {
  std::vector<const char*> argv{"VUZAduda"};
  for (auto& a : args) argv.push_back(a.c_str());
  std::ostringstream con;
  Outcome o;
  try {
    if (body(con, static_cast<int>(argv.size()), argv.data()))
      o.message = std::string(vz::kFinishedNormally);
    o.status = 0;
  } catch (const vz::Failure& s) {
    o.message = s.has_message() ? s.message() : "";
    o.status = s.status();
  }
  o.console = con.str();
  return o;
}

// The whole program, with the given arguments after the program name.
inline Outcome run_program(const std::vector<std::string>& args) {
  return capture(args, [](std::ostream& con, int argc, const char* const* argv) {
    return vz::run_vuzaduda(con, argc, argv) == vz::RunEnd::finished;
  });
}

// A control-file line: a 20-column label, then the value from column 21.
inline std::string cline(const std::string& label, const std::string& value) {
  std::string l = label;
  l.resize(20, ' ');
  return l + value + "\n";
}

}  // namespace vztest
