// Record framing, read from bytes built by hand here (not by the writer).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "calmet_files.h"
#include "model/calmet/records.h"
#include "test_support.h"

namespace {

using vz::CalmetFile;
using Status = vz::CalmetFile::Status;
using Bytes = std::vector<unsigned char>;

void word(Bytes& b, uint32_t w) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(w >> (8 * i)));
}
// One segment: leading word, payload, trailing word.
void segment(Bytes& b, const std::string& payload, bool continues) {
  const uint32_t w = uint32_t(payload.size()) | (continues ? 0x80000000u : 0u);
  word(b, w);
  b.insert(b.end(), payload.begin(), payload.end());
  word(b, w);
}

std::string text(const char* p, std::size_t n) { return std::string(p, n); }

TEST(Records, FieldsFromTheFrontSegmentsJoinedSurplusSkipped) {
  vztest::ScratchDir dir("model_records");
  Bytes b;
  segment(b, "ABCDEFGH1234", false);    // 1: longer than what is taken
  segment(b, "12", true);               // 2: four segments, one of them empty
  segment(b, "345", true);
  segment(b, "", true);
  segment(b, "6789", false);
  segment(b, "", false);                // 3: empty
  segment(b, "xyz", false);             // 4: too short for 4 bytes
  segment(b, "ab", true);               // 5: continued, only the first segment taken
  segment(b, "cd", false);
  segment(b, "last", false);            // 6
  const std::string path = "framing.dat";
  mtest::write_bytes(path, b);

  CalmetFile f;
  mtest::open_file(f, path);
  char buf[16] = {};
  ASSERT_EQ(f.read(buf, 4), Status::ok);
  EXPECT_EQ(text(buf, 4), "ABCD");
  char p1[4], p2[5];
  ASSERT_EQ(f.read({{p1, 4}, {p2, 5}}), Status::ok);  // across segment boundaries
  EXPECT_EQ(text(p1, 4), "1234");
  EXPECT_EQ(text(p2, 5), "56789");
  EXPECT_EQ(f.read(buf, 0), Status::ok);  // the empty record
  EXPECT_EQ(f.read(buf, 4), Status::too_short);

  // A fresh pass: skipping walks every segment of a continued record.
  f.rewind();
  ASSERT_EQ(f.read(buf, 1), Status::ok);
  EXPECT_EQ(buf[0], 'A');
  ASSERT_EQ(f.read(buf, 1), Status::ok);
  EXPECT_EQ(buf[0], '1');
  EXPECT_EQ(f.skip(), Status::ok);  // 3
  EXPECT_EQ(f.skip(), Status::ok);  // 4
  ASSERT_EQ(f.read(buf, 2), Status::ok);
  EXPECT_EQ(text(buf, 2), "ab");
  ASSERT_EQ(f.read(buf, 4), Status::ok);
  EXPECT_EQ(text(buf, 4), "last");
  EXPECT_EQ(f.read(buf, 1), Status::end_of_file);
  EXPECT_EQ(f.skip(), Status::end_of_file);
  EXPECT_EQ(f.offset(), int64_t(b.size()));
}

// Every way the framing can promise more than the file holds.
TEST(Records, BrokenFramingIsACleanFailure) {
  vztest::ScratchDir dir("model_records");
  struct Case {
    const char* what;
    Bytes bytes;
    Status want;
  };
  std::vector<Case> cases;
  {
    Bytes b;
    cases.push_back({"empty file", b, Status::end_of_file});
  }
  {
    Bytes b;
    word(b, 0x7fffffffu);  // a huge length: must not be believed
    b.insert(b.end(), 20, 'x');
    cases.push_back({"length beyond the end", b, Status::cut_off});
  }
  {
    Bytes b;
    word(b, 0xffffffffu);
    cases.push_back({"huge continued length", b, Status::cut_off});
  }
  {
    Bytes b = {0x04, 0x00};
    cases.push_back({"partial length word", b, Status::cut_off});
  }
  {
    Bytes b;
    segment(b, "abcd", false);
    b.resize(b.size() - 2);
    cases.push_back({"trailing word cut", b, Status::cut_off});
  }
  {
    Bytes b;
    segment(b, "abcd", true);
    cases.push_back({"continued segment missing", b, Status::cut_off});
  }
  {
    Bytes b;
    segment(b, "ab", true);
    word(b, 100);
    b.insert(b.end(), 10, 'x');
    cases.push_back({"continued segment cut", b, Status::cut_off});
  }
  for (const Case& c : cases) {
    const std::string path = "broken.dat";
    mtest::write_bytes(path, c.bytes);
    CalmetFile f;
    mtest::open_file(f, path);
    char buf[4];
    EXPECT_EQ(f.read(buf, 4), c.want) << c.what;
    f.rewind();
    EXPECT_EQ(f.skip(), c.want) << c.what;
  }
}

// Payloads larger than the buffer, read straight through and skipped by seeking.
TEST(Records, LargeRecordsReadAndSkipped) {
  vztest::ScratchDir dir("model_records");
  const std::size_t big = (std::size_t(3) << 20) + 13;
  std::string payload(big, '\0');
  for (std::size_t i = 0; i < big; ++i) payload[i] = char('a' + i % 23);
  Bytes b;
  segment(b, "head", false);
  segment(b, payload, false);
  segment(b, payload.substr(0, 70000), true);  // large and continued
  segment(b, payload.substr(70000, 90000), false);
  segment(b, payload, false);
  segment(b, "tail", false);
  const std::string path = "large.dat";
  mtest::write_bytes(path, b);

  CalmetFile f;
  mtest::open_file(f, path);
  char small[4];
  ASSERT_EQ(f.read(small, 4), Status::ok);
  std::string got(big, '\0');
  ASSERT_EQ(f.read(got.data(), big), Status::ok);
  EXPECT_EQ(got, payload);
  std::string joined(160000, '\0');
  ASSERT_EQ(f.read(joined.data(), joined.size()), Status::ok);
  EXPECT_EQ(joined, payload.substr(0, 160000));
  ASSERT_EQ(f.read(small, 2), Status::ok);  // the rest of 3 MB skipped
  EXPECT_EQ(text(small, 2), "ab");
  ASSERT_EQ(f.read(small, 4), Status::ok);
  EXPECT_EQ(text(small, 4), "tail");

  f.rewind();
  for (int i = 0; i < 4; ++i) ASSERT_EQ(f.skip(), Status::ok);
  ASSERT_EQ(f.read(small, 4), Status::ok);
  EXPECT_EQ(text(small, 4), "tail");
  EXPECT_EQ(f.skip(), Status::end_of_file);
}

// A peek leaves the record where it was, whether the bytes were in the buffer,
// had to be fetched into it (the record starting just before its end), or
// come from several segments; a failed peek keeps the position too.
TEST(Records, PeekLeavesTheRecordUnread) {
  vztest::ScratchDir dir("model_records");
  Bytes b;
  const std::size_t first = (std::size_t(1) << 20) - 2 - 8;  // the next word straddles 1 MB
  segment(b, std::string(first, 'x'), false);
  segment(b, "LABEL   one", false);
  segment(b, "LAB", true);  // a label across three segments
  segment(b, "EL ", true);
  segment(b, "  two", false);
  segment(b, "xyz", false);  // too short for a label
  const std::string path = "peek.dat";
  mtest::write_bytes(path, b);

  CalmetFile f;
  mtest::open_file(f, path);
  char label[8], rest[11];
  ASSERT_EQ(f.peek(label, 8), Status::ok);
  EXPECT_EQ(text(label, 8), std::string(8, 'x'));
  ASSERT_EQ(f.read(label, 4), Status::ok);  // the first record, its front only
  const int64_t before = f.offset();
  for (int twice = 0; twice < 2; ++twice) {
    ASSERT_EQ(f.peek(label, 8), Status::ok) << twice;
    EXPECT_EQ(text(label, 8), "LABEL   ");
    EXPECT_EQ(f.offset(), before);
  }
  ASSERT_EQ(f.read(rest, 11), Status::ok);
  EXPECT_EQ(text(rest, 11), "LABEL   one");
  ASSERT_EQ(f.peek(label, 8), Status::ok);
  EXPECT_EQ(text(label, 8), "LABEL   ");
  ASSERT_EQ(f.read(rest, 11), Status::ok);
  EXPECT_EQ(text(rest, 11), "LABEL   two");
  EXPECT_EQ(f.peek(label, 8), Status::too_short);
  ASSERT_EQ(f.read(rest, 3), Status::ok);
  EXPECT_EQ(text(rest, 3), "xyz");
  EXPECT_EQ(f.peek(label, 8), Status::end_of_file);
  EXPECT_EQ(f.read(label, 1), Status::end_of_file);
  EXPECT_EQ(f.offset(), int64_t(b.size()));
}

TEST(Records, FailedReadEndsTheRunNamingTheFile) {
  vztest::ScratchDir dir("model_records");
  Bytes b;
  segment(b, "ab", false);
  const std::string path = "short.dat";
  mtest::write_bytes(path, b);
  CalmetFile f;
  mtest::open_file(f, path);
  char buf[8];
  const vztest::Stopped o =
      vztest::capture_failure([&] { vz::read_or_fail(f, buf, 8, "the test record"); });
  EXPECT_TRUE(o.stopped);
  EXPECT_EQ(o.status, vz::kExitReadError);
  EXPECT_NE(o.message.find(path), std::string::npos);
  EXPECT_NE(o.message.find("the test record"), std::string::npos);
  EXPECT_EQ(o.message.find('\n'), std::string::npos);

  CalmetFile missing;
  errno = 0;
  EXPECT_FALSE(missing.open("absent.dat"));
  EXPECT_EQ(errno, ENOENT);  // the reason the run's diagnostic names
  // A directory is not a file of records: refused at the open, not read as one.
  std::filesystem::create_directory("folder.dat");
  errno = 0;
  EXPECT_FALSE(missing.open("folder.dat"));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(missing.is_open());
}

}  // namespace
