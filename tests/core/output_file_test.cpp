#include "core/output_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "core/failure.h"
#include "test_support.h"

namespace fs = std::filesystem;
using vztest::ScratchDir;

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
  for (const char* name : {"private.csv", "link.csv"}) {
    vz::OutputFile f;
    f.create(name);
    f.write("new\n");
    f.commit();
  }
  EXPECT_EQ(fs::status("private.csv").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status("link.csv")));
  EXPECT_EQ(d.read("real.csv"), "new\n");
  EXPECT_EQ(d.files(), (std::vector<std::string>{"link.csv", "private.csv", "real.csv"}));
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
  try {
    f.create("r.csv");
    ADD_FAILURE() << "a read-only report was taken for replacement";
  } catch (const vz::Failure& s) {
    EXPECT_EQ(s.status(), vz::kExitReadError);
    EXPECT_NE(s.message().find("r.csv"), std::string::npos) << s.message();
  }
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
