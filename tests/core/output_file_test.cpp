#include "core/output_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "core/parallel.h"
#include "core/signal_cleanup.h"
#include "test_support.h"

namespace fs = std::filesystem;
using vztest::capture_failure;
using vztest::ScratchDir;

namespace {
// The system's text for an error number, as a failure names it after the file.
std::string reason(int error_number) { return std::strerror(error_number); }

// The commit's test hooks for one scope.
class CommitHooks {
 public:
  explicit CommitHooks(vz::CommitHooksForTest hooks) {
    vz::set_commit_hooks_for_test(std::move(hooks));
  }
  ~CommitHooks() { vz::set_commit_hooks_for_test({}); }
  CommitHooks(const CommitHooks&) = delete;
  CommitHooks& operator=(const CommitHooks&) = delete;
};
}  // namespace

TEST(OutputFile, TargetReplacedOnlyOnCommit) {
  ScratchDir d("of_commit");
  d.write("r.csv", "old\n");
  {
    vz::OutputFile f;
    f.create("r.csv");
    f.write("new\n");
    EXPECT_EQ(d.read("r.csv"), "old\n");
    EXPECT_EQ(d.files().size(), 2u);  // the target and its temporary file
    f.commit();
  }
  EXPECT_EQ(d.read("r.csv"), "new\n");
  {
    vz::OutputFile f;  // a run that ends early: dropped by the destructor
    f.create("r.csv");
    f.write("lost\n");
  }
  EXPECT_EQ(d.read("r.csv"), "new\n");
  EXPECT_EQ(d.files(), (std::vector<std::string>{"r.csv"}));
}

TEST(OutputFile, ReplacementKeepsPermissionsAndLinks) {
  ScratchDir d("of_keep");
  d.write("private.csv", "old\n");
  fs::permissions("private.csv", fs::perms::owner_read | fs::perms::owner_write);
  d.write("real.csv", "old\n");
  fs::create_symlink("real.csv", "link.csv");
  // A link that names nothing is replaced by the report itself.
  fs::create_symlink("gone/r.csv", "dangling.csv");
  for (const char* name : {"private.csv", "link.csv", "dangling.csv"}) {
    vz::OutputFile f;
    f.create(name);
    f.write("new\n");
    f.commit();
  }
  EXPECT_EQ(fs::status("private.csv").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status("link.csv")));
  EXPECT_EQ(d.read("real.csv"), "new\n");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("dangling.csv")));
  EXPECT_EQ(d.read("dangling.csv"), "new\n");
  EXPECT_EQ(d.files(),
            (std::vector<std::string>{"dangling.csv", "link.csv", "private.csv", "real.csv"}));
}

TEST(OutputFile, ReadOnlyTargetFailsAtOnce) {
  ScratchDir d("of_readonly");
  d.write("r.csv", "old\n");
  fs::permissions("r.csv", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (std::FILE* p = std::fopen("r.csv", "r+")) {
    std::fclose(p);
    GTEST_SKIP() << "this user may write read-only files";
  }
  vz::OutputFile f;
  auto s = capture_failure([&] { f.create("r.csv"); });
  EXPECT_TRUE(s.stopped) << "a read-only report was taken for replacement";
  EXPECT_EQ(s.status, vz::kExitReadError);
  EXPECT_EQ(s.message, "VUZAduda: cannot open output file: r.csv: " + reason(EACCES));
  EXPECT_EQ(d.read("r.csv"), "old\n");
  EXPECT_EQ(d.files(), (std::vector<std::string>{"r.csv"}));
  fs::permissions("r.csv", fs::perms::owner_write, fs::perm_options::add);
}

TEST(OutputFile, DescriptorsAreWrittenDirectly) {
  // A report named /dev/fd/N (as /dev/stdout is, with the console going to a
  // file) goes after what the descriptor's file holds; the file is neither
  // truncated nor replaced, and no temporary file appears anywhere.
  ScratchDir d("of_fd");
  std::FILE* log = std::fopen("console.log", "w");
  ASSERT_NE(log, nullptr);
  std::fputs("console line\n", log);
  std::fflush(log);
  const std::string fd_name = "/dev/fd/" + std::to_string(fileno(log));
  {
    vz::OutputFile f;
    f.create(fd_name);
    f.write("report line\n");
    f.commit();
  }
  std::fclose(log);
  EXPECT_EQ(d.read("console.log"), "console line\nreport line\n");
  EXPECT_EQ(d.files(), (std::vector<std::string>{"console.log"}));
  EXPECT_FALSE(fs::exists(fd_name + ".tmp"));
  // An ordinary file in a memory file system under /dev is replaced as any report is.
  const fs::path shm = fs::path("/dev/shm") / ("vz_of_" + std::to_string(::getpid()) + ".csv");
  if (std::FILE* g = std::fopen(shm.c_str(), "w")) {
    std::fputs("old\n", g);
    std::fclose(g);
    vz::OutputFile f;
    f.create(shm.string());
    f.write("new\n");
    f.commit();
    std::FILE* r = std::fopen(shm.c_str(), "r");
    char buf[16] = {};
    ASSERT_NE(r, nullptr);
    std::fread(buf, 1, sizeof buf - 1, r);
    std::fclose(r);
    EXPECT_STREQ(buf, "new\n");
    fs::remove(shm);
  }
}

TEST(OutputFile, FailuresNameTheReportAndLeaveNothingBehind) {
  ScratchDir d("of_fail");
  d.write("r.csv", "old\n");
  struct Case { const char* name; std::function<void()> run; std::string message; } cases[] = {
      {"a blank name", [] { vz::OutputFile().create(""); },
       "VUZAduda: cannot create output file: (a blank name)"},
      {"a missing folder", [] { vz::OutputFile().create("no/such/r.csv"); },
       "VUZAduda: cannot create output file: no/such/r.csv: " + reason(ENOENT)},
      {"a folder", [] { vz::OutputFile().create("."); },
       "VUZAduda: cannot open output file: .: " + reason(EISDIR)},
      {"a full device, written directly",
       [] {
         vz::OutputFile f;
         f.create("/dev/full");
         f.write("line\n");
         f.commit();
       },
       "VUZAduda: cannot write output file: /dev/full: " + reason(ENOSPC)},
      {"a full device, more than the buffer holds",
       [] {
         vz::OutputFile f;
         f.create("/dev/full");
         f.write(std::string(3 << 20, 'x'));
       },
       "VUZAduda: cannot write output file: /dev/full: " + reason(ENOSPC)},
      {"a temporary file gone before the rename",
       [&d] {
         vz::OutputFile f;
         f.create("r.csv");
         f.write("new\n");
         for (const std::string& n : d.files())
           if (n != "r.csv") fs::remove(n);
         f.commit();
       },
       "VUZAduda: cannot replace output file: r.csv: " + reason(ENOENT)},
  };
  for (const auto& c : cases) {
    auto s = capture_failure(c.run);
    EXPECT_TRUE(s.stopped) << c.name;
    EXPECT_EQ(s.status, vz::kExitReadError) << c.name;
    EXPECT_EQ(s.message, c.message) << c.name;
    EXPECT_EQ(d.read("r.csv"), "old\n") << c.name;
    EXPECT_EQ(d.files(), (std::vector<std::string>{"r.csv"})) << c.name;
  }
  // A disk that fills: buffered text cannot be written at the commit, and a
  // large piece (written without the buffer) fails where the limit cuts it.
  const struct {
    rlim_t limit;
    std::function<void(vz::OutputFile&)> write;
  } limits[] = {
      {100, [](vz::OutputFile& f) { f.write(std::string(1000, 'x')); }},
      {1 << 20,
       [](vz::OutputFile& f) {
         f.write("head\n");
         f.write(std::string(3 << 20, 'x'));
       }},
  };
  for (const auto& l : limits) {
    auto s = vztest::capture_failure_with_limit(RLIMIT_FSIZE, l.limit, [&] {
      vz::OutputFile f;
      f.create("r.csv");
      l.write(f);
      f.commit();
    });
    EXPECT_TRUE(s.stopped) << l.limit;
    EXPECT_EQ(s.message,
              "VUZAduda: cannot write output file beyond the file size limit (ulimit -f): r.csv: " +
                  reason(EFBIG));
    EXPECT_EQ(d.read("r.csv"), "old\n");
    EXPECT_EQ(d.files(), (std::vector<std::string>{"r.csv"}));
  }
}

TEST(OutputFile, MoreReportsAtOnceThanSignalSlotsAndLinkLoops) {
  // Past the temporary files a signal can remove, reports are still written
  // and committed; a loop of links ends, replaced like any missing target.
  ScratchDir d("of_many");
  std::vector<std::unique_ptr<vz::OutputFile>> files;
  for (int k = 0; k < 20; ++k) {
    files.push_back(std::make_unique<vz::OutputFile>());
    files.back()->create("r" + std::to_string(k) + ".csv");
    files.back()->write(std::to_string(k) + "\n");
  }
  EXPECT_EQ(d.files().size(), 20u);
  for (auto& f : files) f->commit();
  for (int k = 0; k < 20; ++k) EXPECT_EQ(d.read("r" + std::to_string(k) + ".csv"), std::to_string(k) + "\n");
  fs::create_symlink("loop_b", "loop_a");
  fs::create_symlink("loop_a", "loop_b");
  vz::OutputFile f;
  f.create("loop_a");
  f.write("text\n");
  f.commit();
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("loop_a")));
  EXPECT_EQ(d.read("loop_a"), "text\n");
  EXPECT_EQ(d.files().size(), 22u);
}

TEST(OutputFile, TemporaryFileIsWrittenInLargePieces) {
  // Nothing reaches the temporary file before a whole buffer of 1 MiB is
  // full: a report is written in few large pieces, not in 4 KiB ones.
  ScratchDir d("of_buffer");
  vz::OutputFile f;
  f.create("r.csv");
  const std::string line(99, 'x');
  for (int k = 0; k < 5000; ++k) f.write(line + "\n");  // 500 kB
  std::string tmp;
  for (const std::string& name : d.files())
    if (name != "r.csv") tmp = name;
  ASSERT_FALSE(tmp.empty());
  EXPECT_EQ(fs::file_size(tmp), 0u);
  f.commit();
  EXPECT_EQ(fs::file_size("r.csv"), 500000u);
}

TEST(OutputFile, LargeReportsWrittenOutEarlyStayWhole) {
  // Past a few MiB the temporary files go out to the disk while they are
  // written: what is committed, or dropped, is still exactly what was written.
  ScratchDir d("of_large");
  d.write("kept.csv", "old\n");
  std::string piece;
  for (int k = 0; k < 10000; ++k) piece += std::to_string(k) + ",xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n";
  {
    vz::OutputFile a, b;
    a.create("a.csv");
    b.create("kept.csv");
    for (int k = 0; k < 60; ++k) {  // about 26 MB each, written in turn
      a.write(piece);
      b.write(piece);
    }
    a.commit();
    b.discard();
  }
  EXPECT_EQ(d.read("kept.csv"), "old\n");
  const std::string written = d.read("a.csv");
  ASSERT_EQ(written.size(), 60 * piece.size());
  for (std::size_t at = 0; at < written.size(); at += piece.size())
    ASSERT_EQ(written.compare(at, piece.size(), piece), 0) << "at byte " << at;
  EXPECT_EQ(d.files().size(), 2u);
}

TEST(OutputFile, CommitAllReplacesEveryTargetOrNone) {
  // Each way of keeping the old reports: a second link, and (where the file
  // system makes no hard links) the report renamed aside at its turn.
  struct Row {
    const char* label;
    bool in_place_fails;  // a third output, written in place, on a full device
    bool rename_fails;    // b.csv has become a folder when its turn comes
    const char* failing;  // the file the failure names; empty: none fails
  } rows[] = {
      {"all written", false, false, ""},
      {"an output written in place fails at its flush", true, false, "/dev/full"},
      {"a later rename fails", false, true, "b.csv"},
  };
  for (const bool refuse_links : {false, true})
    for (const Row& row : rows) {
      const std::string label = std::string(row.label) + (refuse_links ? ", no links" : "");
      CommitHooks hooks({nullptr, refuse_links, nullptr});
      ScratchDir d("of_all");
      d.write("a.csv", "old a\n");
      d.write("b.csv", "old b\n");
      vz::OutputFile a, b, c, dev;  // c.csv does not exist before
      a.create("a.csv");
      c.create("c.csv");
      b.create("b.csv");
      if (row.in_place_fails) dev.create("/dev/full");
      for (vz::OutputFile* o : {&a, &b, &c, &dev}) o->write("new\n");
      if (row.rename_fails) {
        fs::remove("b.csv");
        fs::create_directory("b.csv");
      }
      auto s = capture_failure([&] { vz::commit_all({&a, &c, &b, &dev}); });
      if (*row.failing == '\0') {
        EXPECT_FALSE(s.stopped) << label << ": " << s.message;
        EXPECT_EQ(d.read("a.csv"), "new\n") << label;
        EXPECT_EQ(d.read("b.csv"), "new\n") << label;
        EXPECT_EQ(d.read("c.csv"), "new\n") << label;
        EXPECT_EQ(d.files(), (std::vector<std::string>{"a.csv", "b.csv", "c.csv"})) << label;
        continue;
      }
      EXPECT_TRUE(s.stopped) << label;
      EXPECT_EQ(s.status, vz::kExitReadError) << label;
      EXPECT_NE(s.message.find(row.failing), std::string::npos) << label << ": " << s.message;
      EXPECT_EQ(d.read("a.csv"), "old a\n") << label;
      EXPECT_FALSE(fs::exists("c.csv")) << label;
      if (row.rename_fails) {
        EXPECT_TRUE(fs::is_directory("b.csv")) << label;
      } else {
        EXPECT_EQ(d.read("b.csv"), "old b\n") << label;
      }
      EXPECT_EQ(d.files(), (std::vector<std::string>{"a.csv", "b.csv"})) << label;
      // Nothing is left to replace later: the failed set is spent.
      vz::commit_all({&a, &c, &b, &dev});
      EXPECT_EQ(d.read("a.csv"), "old a\n") << label;
    }
}

TEST(OutputFile, LongestNamesAreReplacedAndPutBack) {
  // A name of 255 bytes, the most a folder takes: its temporary and backup
  // files take short hidden names, and a failed commit still puts it back.
  const std::string longest = std::string(251, 'r') + ".csv";
  for (const bool refuse_links : {false, true})
    for (const bool rename_fails : {false, true}) {
      const std::string label = std::string(rename_fails ? "a later rename fails" : "all written") +
                                (refuse_links ? ", no links" : "");
      CommitHooks hooks({nullptr, refuse_links, nullptr});
      ScratchDir d("of_long");
      d.write(longest, "old\n");
      vz::OutputFile f, b;
      f.create(longest);
      b.create("b.csv");
      f.write("new\n");
      b.write("new\n");
      const std::vector<std::string> writing = d.files();
      ASSERT_EQ(writing.size(), 3u) << label;
      EXPECT_EQ(writing[0].rfind(".VUZAduda.tmp", 0), 0u) << label << ": " << writing[0];
      EXPECT_EQ(writing[0].size(), 21u) << label;
      EXPECT_EQ(writing[1].rfind("b.csv.tmp", 0), 0u) << label << ": " << writing[1];
      if (rename_fails) fs::create_directory("b.csv");
      auto s = capture_failure([&] { vz::commit_all({&f, &b}); });
      EXPECT_EQ(s.stopped, rename_fails) << label << ": " << s.message;
      if (rename_fails) {
        EXPECT_EQ(s.message, "VUZAduda: cannot replace output file: b.csv: " + reason(EISDIR))
            << label;
        EXPECT_EQ(d.read(longest), "old\n") << label;
      } else {
        EXPECT_EQ(d.read(longest), "new\n") << label;
      }
      EXPECT_EQ(d.files(), (std::vector<std::string>{"b.csv", longest})) << label;
    }
}

TEST(OutputFile, ASignalAsTheTemporaryIsMadeStillRemovesIt) {
  // A kill between creating the temporary file and remembering its name: the
  // signal waits for the name, so its handler removes the file. The child,
  // started afresh, writes in the folder named to it through the environment.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* const kFolderVariable = "VZ_CREATE_SIGNAL_FOLDER";
  if (!std::getenv(kFolderVariable)) {
    const fs::path made =
        fs::path(testing::TempDir()) / ("vz_of_sig_create_" + std::to_string(::getpid()));
    fs::remove_all(made);
    fs::create_directories(made);
    ::setenv(kFolderVariable, made.c_str(), 1);
  }
  const fs::path folder = std::getenv(kFolderVariable);
  EXPECT_EXIT(
      {
        vz::remove_temporaries_on_signals();
        CommitHooks hooks({{}, false, [] { ::kill(::getpid(), SIGTERM); }});
        vz::OutputFile f;
        f.create((folder / "r.csv").string());
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGTERM), "^$");
  EXPECT_TRUE(fs::is_empty(folder));
  fs::remove_all(folder);
  ::unsetenv(kFolderVariable);
}

TEST(OutputFile, ASignalDuringTheRenamesWaitsForTheLast) {
  // A kill -TERM to the process between two renames, with the helper threads
  // of parallel_for and the writeback thread alive: none of them takes it,
  // so it waits for the main thread. A commit that completes takes it and
  // the run goes on (the outputs all new, no backup left); one that fails
  // puts every report back and then ends by it. Each case runs in a child
  // started afresh (its own threads, the handlers of a run), in a folder
  // named to it through the environment.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* const kFolderVariable = "VZ_COMMIT_SIGNAL_FOLDER";
  if (!std::getenv(kFolderVariable)) {
    const fs::path made =
        fs::path(testing::TempDir()) / ("vz_of_sig_" + std::to_string(::getpid()));
    fs::remove_all(made);
    fs::create_directories(made);
    ::setenv(kFolderVariable, made.c_str(), 1);
  }
  const fs::path folder = std::getenv(kFolderVariable);
  struct Row {
    const char* label;
    bool refuse_links;
    bool rename_fails;  // b.csv has become a folder when its turn comes
  } rows[] = {{"all renamed", false, false},
              {"all renamed, no links", true, false},
              {"a later rename fails", false, true},
              {"a later rename fails, no links", true, true}};
  const auto run_child = [&](const Row& row, const fs::path& here) {
    fs::create_directories(here);
    fs::current_path(here);
    {
      std::ofstream("a.csv") << "old a\n";
      std::ofstream("b.csv") << "old b\n";
    }
    vz::remove_temporaries_on_signals();
    vz::set_worker_threads_for_test(4);
    vz::parallel_for(4, 1, [](std::size_t, std::size_t) {});  // three helpers, kept
    {
      vz::OutputFile large;  // starts the writeback thread
      large.create("large.csv");
      large.write(std::string(std::size_t{9} << 20, 'x'));
    }
    bool sent = false;
    CommitHooks hooks({[&sent] {
                         if (std::exchange(sent, true)) return;
                         ::kill(::getpid(), SIGTERM);
                         // Time enough for any thread that leaves it open to take it.
                         std::this_thread::sleep_for(std::chrono::milliseconds(300));
                       },
                       row.refuse_links, nullptr});
    vz::OutputFile a, b, c;  // c.csv does not exist before
    a.create("a.csv");
    b.create("b.csv");
    c.create("c.csv");
    for (vz::OutputFile* o : {&a, &b, &c}) o->write("new\n");
    if (row.rename_fails) {
      fs::remove("b.csv");
      fs::create_directory("b.csv");
    }
    auto s = capture_failure([&] { vz::commit_all({&a, &b, &c}); });
    std::cerr << (s.stopped ? s.message : "the commit completed") << "\n";
    std::fflush(nullptr);
    std::_Exit(0);
  };
  for (const Row& row : rows) {
    const fs::path here = folder / row.label;
    if (row.rename_fails) {
      EXPECT_EXIT(run_child(row, here), testing::KilledBySignal(SIGTERM), "^$") << row.label;
      EXPECT_EQ(vztest::slurp(here / "a.csv"), "old a\n") << row.label;
      EXPECT_TRUE(fs::is_directory(here / "b.csv")) << row.label;
      EXPECT_FALSE(fs::exists(here / "c.csv")) << row.label;
    } else {
      EXPECT_EXIT(run_child(row, here), testing::ExitedWithCode(0),
                  "^VUZAduda: signal TERM came after the outputs were complete; they are all "
                  "replaced and the run ends as a finished run\nthe commit completed\n$")
          << row.label;
      for (const char* name : {"a.csv", "b.csv", "c.csv"})
        EXPECT_EQ(vztest::slurp(here / name), "new\n") << row.label << ": " << name;
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(here)) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    const std::vector<std::string> expected =
        row.rename_fails ? std::vector<std::string>{"a.csv", "b.csv"}
                         : std::vector<std::string>{"a.csv", "b.csv", "c.csv"};
    EXPECT_EQ(left, expected) << row.label;
  }
  fs::remove_all(folder);
  ::unsetenv(kFolderVariable);
}
