#pragma once
// Shared by the end-to-end tests: running the built executable in a scratch
// folder, fixtures, and whole-file comparisons that point at the first
// differing line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_helpers.h"

namespace vze2e {

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    v.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return v;
}

// Copies a fixture from the data folder into the current (scratch) folder.
inline void fixture(const std::string& name) {
  std::filesystem::copy_file(std::filesystem::path(VZ_TEST_DATA) / name, name,
                             std::filesystem::copy_options::overwrite_existing);
}

struct ExeResult {
  int status = -1;
  std::string out, err;
};

// Runs a built program with its output captured in files of the current folder.
inline ExeResult run_exe(const std::string& exe, const std::string& args) {
  const std::string cmd = "'" + exe + "' " + args + " >exe_stdout.txt 2>exe_stderr.txt";
  int raw = std::system(cmd.c_str());
  ExeResult r;
  r.status = (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
  r.out = slurp("exe_stdout.txt");
  r.err = slurp("exe_stderr.txt");
  std::filesystem::remove("exe_stdout.txt");
  std::filesystem::remove("exe_stderr.txt");
  return r;
}

inline ExeResult run_vuzaduda(const std::string& control) { return run_exe(VZ_EXE, control); }

// Byte-for-byte comparison of a written report with its expected file; on a
// difference, names the first line that differs.
inline void expect_same_file(const std::string& actual_path, const std::string& expected_name) {
  const std::string expected = slurp(std::filesystem::path(VZ_TEST_DATA) / "expected" / expected_name);
  ASSERT_FALSE(expected.empty()) << "missing expected file " << expected_name;
  ASSERT_TRUE(std::filesystem::exists(actual_path)) << actual_path << " was not written";
  const std::string actual = slurp(actual_path);
  if (actual == expected) return;
  std::vector<std::string> a = lines_of(actual), e = lines_of(expected);
  std::size_t n = 0;
  while (n < a.size() && n < e.size() && a[n] == e[n]) ++n;
  ADD_FAILURE() << actual_path << " differs from expected/" << expected_name << " at line "
                << n + 1 << " (" << a.size() << " lines written, " << e.size() << " expected)\n"
                << "  written:  [" << (n < a.size() ? a[n] : "<none>") << "]\n"
                << "  expected: [" << (n < e.size() ? e[n] : "<none>") << "]";
}

}  // namespace vze2e
