// bench_rounds: times whole commands in rotation, A B C A B C ..., so that the
// ratio of two commands is taken from runs close together in time and holds
// when the machine's speed drifts.
//
//   bench_rounds [-n ROUNDS] [-w WARMUP] [-e DIR] [-C DIR] CMD [ARG ...] [-- [-C DIR] CMD [ARG ...]] ...
//
// Each command runs without a shell, its standard input empty, its standard
// output thrown away (/dev/null), its standard error kept in DIR/stderr_N.txt
// (N from 1; default DIR: the current folder). -C DIR at the start of a command
// runs it in that folder. WARMUP rounds (default 1) are not counted; then one
// line per counted round (default 7): for every command its wall seconds and
// its user + system seconds, blank-separated. A command that exits non-zero ends
// the rounds: the message names it and gives its exit status, and the exit
// status is 1.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/format.h"

namespace {

struct Command {
  std::string dir;                // empty: the current folder
  std::vector<std::string> argv;  // the program and its arguments
};

struct Timing {
  double wall = 0, cpu = 0;
};

[[noreturn]] void usage() {
  std::fputs(
      "usage: bench_rounds [-n ROUNDS] [-w WARMUP] [-e DIR] [-C DIR] CMD [ARG ...] "
      "[-- [-C DIR] CMD [ARG ...]] ...\n",
      stderr);
  std::exit(2);
}

int count_arg(const char* s, int lo, int hi) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!end || *end || v < lo || v > hi) usage();
  return int(v);
}

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; }

// Runs one command to its end; false when it could not run or exited non-zero
// (status holds the exit status, or 128 + the signal).
bool run(const Command& c, const std::string& err_path, Timing& t, int& status) {
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    status = -1;
    return false;
  }
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!c.dir.empty() && chdir(c.dir.c_str()) != 0) {
      std::fprintf(stderr, "bench_rounds: cannot enter %s\n", c.dir.c_str());
      _exit(126);
    }
    std::vector<char*> args;
    for (const std::string& a : c.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    std::fprintf(stderr, "bench_rounds: cannot start %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
  }
  int ws = 0;
  rusage ru{};
  while (wait4(pid, &ws, 0, &ru) < 0)
    if (errno != EINTR) {
      status = -1;
      return false;
    }
  t.wall = std::chrono::duration<double>(Clock::now() - t0).count();
  t.cpu = seconds(ru.ru_utime) + seconds(ru.ru_stime);
  status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  return status == 0;
}

std::string last_line(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return "";
  std::string line, last;
  for (int c; (c = std::fgetc(f)) != EOF;) {
    if (c == '\n') {
      if (!line.empty()) last = line;
      line.clear();
    } else {
      line.push_back(char(c));
    }
  }
  std::fclose(f);
  return line.empty() ? last : line;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 7, warmup = 1;
  std::string err_dir = ".";
  int a = 1;
  for (; a < argc; ++a) {
    const std::string opt = argv[a];
    if (opt == "-n" && a + 1 < argc) rounds = count_arg(argv[++a], 1, 100);
    else if (opt == "-w" && a + 1 < argc) warmup = count_arg(argv[++a], 0, 10);
    else if (opt == "-e" && a + 1 < argc) err_dir = argv[++a];
    else break;
  }
  std::vector<Command> cmds(1);
  for (; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--") {
      cmds.emplace_back();
    } else if (arg == "-C" && cmds.back().argv.empty() && cmds.back().dir.empty() && a + 1 < argc) {
      cmds.back().dir = argv[++a];
    } else {
      cmds.back().argv.push_back(arg);
    }
  }
  for (const Command& c : cmds)
    if (c.argv.empty()) usage();

  for (int r = 0; r < warmup + rounds; ++r) {
    std::string line;
    for (std::size_t i = 0; i < cmds.size(); ++i) {
      const std::string err_path = err_dir + "/stderr_" + std::to_string(i + 1) + ".txt";
      Timing t;
      int status = 0;
      if (!run(cmds[i], err_path, t, status)) {
        const std::string msg = "bench_rounds: command " + std::to_string(i + 1) + " (" +
                                cmds[i].argv[0] + ") failed, exit status " + std::to_string(status) +
                                ": " + last_line(err_path) + "\n";
        std::fputs(msg.c_str(), stderr);
        return 1;
      }
      vz::put_fixed(line, float(t.wall), 10, 4);
      vz::put_fixed(line, float(t.cpu), 10, 4);
    }
    line += '\n';
    if (r >= warmup) std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
  }
  return 0;
}
