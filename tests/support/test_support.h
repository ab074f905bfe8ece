#pragma once
// Shared by every test program: scratch folders, capturing a failure, running
// the program in-process or as a built executable, and reading report files
// line by line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "app/driver.h"
#include "core/failure.h"

namespace vztest {

// ---- capturing a failure ---------------------------------------------------

// How a piece of a run ended: normally, or by a Failure with its status and message.
struct Stopped {
  bool stopped = false;
  int status = -1;
  std::string message;
  std::string explanation;  // a stop's "VUZAduda: " line, written before the message
};

inline Stopped capture_failure(const std::function<void()>& f) {
  Stopped o;
  try {
    f();
  } catch (const vz::Failure& s) {
    o.stopped = true;
    o.status = s.status();
    o.message = s.message();
    o.explanation = s.explanation();
  }
  return o;
}

// ---- core: a piece of a run under a resource limit ---------------------------

// Under AddressSanitizer or ThreadSanitizer an allocation that fails ends the
// process instead of throwing std::bad_alloc: what the run does then cannot be
// tested.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kFailedAllocationEndsTheProcess = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kFailedAllocationEndsTheProcess = true;
#else
inline constexpr bool kFailedAllocationEndsTheProcess = false;
#endif
#else
inline constexpr bool kFailedAllocationEndsTheProcess = false;
#endif

// Runs f in a child process whose `resource` (RLIMIT_AS, RLIMIT_FSIZE, ...) is
// limited to `limit`, and tells how it ended as capture_failure does. The test
// process keeps its own limits; what the child writes to files stays. A write
// past a file size limit fails in the child instead of ending it.
inline Stopped capture_failure_with_limit(int resource, rlim_t limit,
                                          const std::function<void()>& f) {
  Stopped o;
  int p[2];
  if (::pipe(p) != 0) {
    o.message = "no pipe to the child";
    return o;
  }
  std::fflush(nullptr);  // or the child would write what is buffered a second time
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(p[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit before = {};
    ::getrlimit(resource, &before);
    const struct rlimit limited = {limit, before.rlim_max};
    Stopped s;
    if (::setrlimit(resource, &limited) != 0) {
      s.message = "the limit could not be set";
    } else {
      s = capture_failure(f);
      ::setrlimit(resource, &before);  // so that the child's own end is not limited
    }
    const std::string report = std::to_string(s.stopped) + " " + std::to_string(s.status) + " " + s.message;
    if (::write(p[1], report.data(), report.size()) < 0) std::exit(2);
    std::exit(0);  // not _exit: the child's coverage counts are kept
  }
  ::close(p[1]);
  std::string report;
  char buf[256];
  for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) report.append(buf, std::size_t(n));
  ::close(p[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || report.empty()) {
    o.message = "the child did not report: wait status " + std::to_string(status);
    return o;
  }
  std::istringstream in(report);
  in >> o.stopped >> o.status;
  in.get();
  std::getline(in, o.message, '\0');
  return o;
}

// ---- scratch folders and files ----------------------------------------------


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
  std::string warnings;  // the warning lines, on standard error before the message
  std::string explanation;  // a stop's "VUZAduda: " line, between the warnings and the message
  int status = -1;
};

// Runs body(console, errors, argc, argv) as main runs the program: a Failure becomes
// the outcome's message and status; a normal return is status 0, with the
// completion line when body says the run finished.
template <class Body>
Outcome capture(const std::vector<std::string>& args, Body body) {
  std::vector<const char*> argv{"VUZAduda"};
  for (auto& a : args) argv.push_back(a.c_str());
  std::ostringstream con, err;
  Outcome o;
  try {
    if (body(con, err, static_cast<int>(argv.size()), argv.data()))
      o.message = std::string(vz::kFinishedNormally);
    o.status = 0;
  } catch (const vz::Failure& s) {
    o.message = s.has_message() ? s.message() : "";
    o.explanation = s.explanation();
    o.status = s.status();
  }
  o.console = con.str();
  o.warnings = err.str();
  return o;
}

// The whole program, with the given arguments after the program name.
inline Outcome run_program(const std::vector<std::string>& args) {
  return capture(args, [](std::ostream& con, std::ostream& err, int argc,
                          const char* const* argv) {
    return vz::run_vuzaduda(con, err, argc, argv) == vz::RunEnd::finished;
  });
}

// A control-file line: a 20-column label, then the value from column 21.
inline std::string cline(const std::string& label, const std::string& value) {
  std::string l = label;
  l.resize(20, ' ');
  return l + value + "\n";
}


// ---- reading files -----------------------------------------------------------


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


// ---- a console that cannot be written ------------------------------------------

// A buffered stream device with room for `room` characters: writes go into a
// small buffer, and the one that finds the device full fails, as a write to
// a full disk or /dev/full does.
class FullDevice : public std::streambuf {
 public:
  explicit FullDevice(std::size_t room) : room_(room) { setp(buf_, buf_ + sizeof buf_); }
  std::string taken;  // what reached the device

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
    const std::size_t fits = std::min(n, room_ - taken.size());
    taken.append(pbase(), fits);
    setp(buf_, buf_ + sizeof buf_);
    return fits == n;
  }
  std::size_t room_;
  char buf_[64];
};

// ---- the built program as a child process --------------------------------------

struct ChildSetup {
  std::vector<std::string> args;       // after the program name
  std::string out = "/dev/null";       // standard output, opened for writing
  // Standard error: a file outside the test's folder, read back and removed.
  std::string err = testing::TempDir() + "vz_child_stderr_" + std::to_string(::getpid());
  std::vector<int> ignored;            // signals ignored when the program starts
  long file_size_limit = -1;           // bytes (ulimit -f); -1: none
};

// Starts the program as the shell would: every signal at its default action
// (whatever the test runner ignores) except the ones asked to be ignored, no
// core files.
inline pid_t start_program(const ChildSetup& c) {
  std::fflush(nullptr);  // or the child would write what is buffered a second time
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
  for (int sig : c.ignored) ::signal(sig, SIG_IGN);
  struct rlimit no_core {0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  if (c.file_size_limit >= 0) {
    struct rlimit fs {rlim_t(c.file_size_limit), rlim_t(c.file_size_limit)};
    ::setrlimit(RLIMIT_FSIZE, &fs);
  }
  const int out = ::open(c.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open(c.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || err < 0) ::_exit(100);
  ::dup2(out, 1);
  ::dup2(err, 2);
  std::vector<char*> argv{const_cast<char*>("VUZAduda")};
  for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(VZ_EXE, argv.data());
  ::_exit(101);
}

struct ChildEnd {
  bool hung = false;    // still running after the time allowed: killed
  int status = -1;      // exit status, when it exited
  int signal = 0;       // the signal that ended it, when one did
  std::string err;      // its standard error
};

// Polls `done` until it holds or `seconds` have passed; whether it held.
inline bool wait_until(const std::function<bool()>& done, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Waits for the child at most `seconds`, then kills it.
inline ChildEnd finish_program(pid_t pid, const ChildSetup& c, double seconds = 60) {
  ChildEnd e;
  int raw = 0;
  e.hung = !wait_until([&] { return ::waitpid(pid, &raw, WNOHANG) == pid; }, seconds);
  if (e.hung) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &raw, 0);
  } else if (WIFEXITED(raw)) {
    e.status = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    e.signal = WTERMSIG(raw);
  }
  e.err = slurp(c.err);
  std::filesystem::remove(c.err);
  return e;
}

inline ChildEnd run_child(const ChildSetup& c, double seconds = 60) {
  return finish_program(start_program(c), c, seconds);
}

// How many of `files` are a run's temporary report files.
inline int count_temporaries(const std::vector<std::string>& files) {
  return static_cast<int>(std::count_if(files.begin(), files.end(), [](const std::string& f) {
    return f.find(".tmp") != std::string::npos;
  }));
}

}  // namespace vztest

// ---- a small run: settings, site tables and statistics store ----------------
// What the statistics pass and the report writers read, without the model or
// observation readers that normally fill it.

#include "core/settings.h"
#include "obs/sites.h"
#include "stats/store.h"

namespace vztest {

struct SmallRun {
  vz::General general;
  vz::SiteFields sites;
  vz::StatFields stat;
};

// nsite stations and nday days of 24 hours from day of the year ibegday of
// 2008 (a leap year). Every paired value is missing, every hour unstamped;
// the statistics are as alloc_stat leaves them. Site names are 15 blanks,
// positions 0.
// With `mixing`, the store has the mixing ratio's arrays (a run with a tidy output).
inline SmallRun small_run(int nsite, int nday, int ibegday = 183, bool mixing = false) {
  SmallRun run;
  run.stat.mixing_ratio = mixing;
  run.general.iyear = 2008;
  run.general.ibegday = ibegday;
  run.general.nsite = nsite;
  run.general.nday = nday;
  run.general.mxhr = 24;
  vz::alloc_stat(run.stat, nsite, 24, nday, vz::kMissing);
  // Sized here: alloc_site is in the observation library, which the statistics
  // tests do not link.
  run.sites.namsit.resize(nsite, std::string(15, ' '));
  for (vz::Array1<float>* a : {&run.sites.ri, &run.sites.rj, &run.sites.ylonlist,
                               &run.sites.xlatlist})
    a->resize(nsite, 0.0f);
  return run;
}

// Stores the observed and predicted values (u, v, temperature, humidity each)
// of site n at (hour h, day d).
inline void set_slot(vz::StatFields& st, int n, int h, int d, const vz::SideValues& observed,
                     const vz::SideValues& predicted) {
  vz::set_observed(st, n, h, d, observed);
  vz::set_predicted(st, n, h, d, predicted);
}

// A record with every metric of every quantity v.
inline vz::PoolStats every_statistic(float v) {
  const vz::QuantityStats q{v, v, v, v, v, v, v, v};
  return {q, q, q, q};
}

}  // namespace vztest

namespace vz {

// Lets a failed comparison of records show their values.
inline void PrintTo(const PoolStats& r, std::ostream* os) {
  const char* names[4] = {"s", "d", "t", "q"};
  const QuantityStats* quantities[4] = {&r.s, &r.d, &r.t, &r.q};
  for (int k = 0; k < 4; ++k) {
    const QuantityStats& q = *quantities[k];
    *os << (k ? " " : "") << names[k] << "{" << q.mobs << " " << q.mprd << " " << q.bias << " "
        << q.err << " " << q.rmse << " " << q.rmses << " " << q.rmseu << " " << q.ioa
        << " n=" << q.n_obs << "/" << q.n_pairs << "}";
  }
}

}  // namespace vz
