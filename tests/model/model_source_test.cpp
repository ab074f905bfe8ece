// Opening a model file: only regular files, each refusal with its reason in
// errno, and the format chosen from the file's first bytes.
#include "model/model_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "calmet/calmet_files.h"
#include "test_support.h"

namespace {

TEST(ModelSource, OnlyRegularFilesOpenWithTheReasonInErrno) {
  vztest::ScratchDir dir("model_source");
  std::filesystem::create_directory("a_directory");
  ASSERT_EQ(::mkfifo("a_pipe", 0600), 0);  // opening it would wait for a writer
  struct Case {
    const char* path;
    int reason;
  };
  const Case cases[] = {{"no_such_file", ENOENT}, {"a_directory", EISDIR}, {"a_pipe", ESPIPE}};
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(vz::open_model_source(c.path), nullptr) << c.path;
    EXPECT_EQ(errno, c.reason) << c.path;
  }
}

// Every file no other format claims is CALMET's, an empty one or text
// included: its reader then refuses what it cannot read.
TEST(ModelSource, CalmetTakesEveryFileNoOtherFormatClaims) {
  vztest::ScratchDir dir("model_source");
  mtest::write_calmet("m.dat", vz::calmet_writer::Header(), mtest::hours_at({200501000}));
  { std::ofstream("empty.dat"); }
  { std::ofstream("text.dat") << "not a model file\n"; }
  for (const char* path : {"m.dat", "empty.dat", "text.dat"}) {
    const std::unique_ptr<vz::ModelSource> source = vz::open_model_source(path);
    ASSERT_NE(source, nullptr) << path;
    EXPECT_EQ(source->format(), "CALMET") << path;
    EXPECT_EQ(source->name(), path);
  }
}

}  // namespace
