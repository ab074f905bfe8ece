// Text files read line by line: line ends, long lines across buffer refills,
// lines over the bound, lines that must be there, and files that cannot be
// read twice.
#include "core/text_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "core/failure.h"
#include "test_support.h"

using namespace vz;
using vztest::capture_failure;
using vztest::ScratchDir;

TEST(TextFiles, LinesWithLfCrLfAndNoFinalNewline) {
  ScratchDir d("tf_ends");
  d.write("t.txt", "one\r\ntwo\n\nthree\r");
  TextFile tf;
  ASSERT_TRUE(tf.open("t.txt"));
  std::vector<std::string> got;
  std::string_view line;
  while (tf.next(line) == TextFile::Status::ok) got.emplace_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "", "three"}));
  EXPECT_EQ(tf.next(line), TextFile::Status::eof);
  tf.rewind();
  ASSERT_EQ(tf.next(line), TextFile::Status::ok);
  EXPECT_EQ(line, "one");
  EXPECT_EQ(tf.line_number(), 1);
}

TEST(TextFiles, LongLinesAcrossBufferRefills) {
  ScratchDir d("tf_long");
  const std::size_t most = TextFile::kMaxLine;
  {
    std::ofstream f("t.txt", std::ios::binary);
    for (int i = 0; i < 50000; ++i) f << i << " some text to fill buffers\n";
    f << std::string(most, 'a') << "\r\n" << std::string(most, 'b') << "\nlast\n"
      << std::string(most, 'c');  // the last one without a line end
  }
  TextFile tf;
  ASSERT_TRUE(tf.open("t.txt"));
  std::string_view line;
  for (int i = 0; i < 50000; ++i) {
    ASSERT_EQ(tf.next(line), TextFile::Status::ok);
    ASSERT_EQ(line, std::to_string(i) + " some text to fill buffers");
  }
  for (char c : {'a', 'b', 'L', 'c'}) {
    ASSERT_EQ(tf.next(line), TextFile::Status::ok);
    if (c == 'L') {
      EXPECT_EQ(line, "last");
      continue;
    }
    EXPECT_EQ(line.size(), most) << c;
    EXPECT_EQ(line.find_first_not_of(c), std::string_view::npos) << c;
  }
  EXPECT_EQ(tf.line_number(), 50004);
  EXPECT_EQ(tf.next(line), TextFile::Status::eof);
}

// Blocks of lines in storage of their own (next_block, with next() where it
// gives none) give the same lines and line numbers
// as next() alone, and a block stays as it was while the file is read on:
// lines across block ends, lines longer than a block, than the room kept for
// text held over, or as long as allowed, and a last line without its end.
TEST(TextFiles, BlocksOfLinesAsOneByOne) {
  ScratchDir d("tf_blocks");
  std::string text;
  for (int i = 0; i < 60000; ++i) text += std::to_string(i) + (i % 3 ? " x\n" : " y\r\n");
  text += std::string(200000, 'b') + "\n" + std::string(70000, 'c') + "\nshort\n" +
          std::string(TextFile::kMaxLine, 'd') + "\nafter the long line\n";
  for (int i = 0; i < 2000; ++i) text += std::to_string(i) + " z\n";
  text += "the last line";
  d.write("t.txt", text);
  std::vector<std::string> one_by_one;
  {
    TextFile tf;
    ASSERT_TRUE(tf.open("t.txt"));
    std::string_view line;
    while (tf.next(line) == TextFile::Status::ok) one_by_one.emplace_back(line);
  }
  for (const std::size_t size : {std::size_t{4096}, std::size_t{65536}, std::size_t{1} << 20})
    {
      TextFile tf;
      ASSERT_TRUE(tf.open("t.txt"));
      std::vector<std::string> got;
      std::vector<long> numbers;
      // Two blocks in turn: the one given before must be untouched by the next read.
      vz::LineBlock blocks[2];
      for (int round = 0;; ++round) {
        vz::LineBlock& b = blocks[round % 2];
        const std::string earlier(blocks[(round + 1) % 2].text());
        const bool whole = tf.next_block(b, size);
        ASSERT_EQ(std::string(blocks[(round + 1) % 2].text()), earlier) << size;
        if (!whole) {
          std::string_view line;
          if (tf.next(line) != TextFile::Status::ok) break;
          got.emplace_back(line);
          numbers.push_back(tf.line_number());
          continue;
        }
        ASSERT_GT(b.count(), 0);
        const long keep = b.count();
        const std::string_view t = b.text();
        long n = 0;
        std::size_t at = 0;
        for (; at < t.size() && n < keep; ++n) {
          const std::size_t nl = t.find('\n', at);
          std::size_t len = nl - at;
          if (len > 0 && t[nl - 1] == '\r') --len;
          got.emplace_back(t.substr(at, len));
          numbers.push_back(b.first_line() + n);
          at = nl + 1;
        }
        EXPECT_EQ(at, t.size()) << size;
      }
      EXPECT_EQ(got, one_by_one) << size;
      for (std::size_t i = 0; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], long(i) + 1) << size;
      EXPECT_EQ(tf.line_number(), long(one_by_one.size()));
    }
}

TEST(TextFiles, LineLongerThanTheBoundIsRefused) {
  // Refused wherever it is, with the file and the line number; a device that
  // never ends a line ends the run instead of being read for ever.
  ScratchDir d("tf_over");
  const std::string over(TextFile::kMaxLine + 1, 'a');
  std::string many;
  for (int i = 0; i < 50000; ++i) many += std::to_string(i) + " some text to fill buffers\n";
  struct Case {
    const char* label;
    std::string text;  // empty: read /dev/zero
    long line;
  } cases[] = {
      {"one character over, LF", "first\n" + over + "\nlast\n", 2},
      {"one character over, CR LF", over + "\r\n", 1},
      {"over at the end, no final line end", "x\ny\n" + over, 3},
      {"far over, after many lines", many + std::string(5 << 20, 'z') + "\n", 50001},
      {"/dev/zero", "", 1},
  };
  // Read line by line, and many lines at once in blocks of up to 4 MiB: a
  // block never gives a line past the bound.
  for (const std::size_t many_at_once :
       {std::size_t{0}, std::size_t{1} << 20, std::size_t{4} << 20})
    for (const Case& c : cases) {
      std::string name = "t.txt";
      if (c.text.empty())
        name = "/dev/zero";
      else
        d.write(name, c.text);
      TextFile tf;
      ASSERT_TRUE(tf.open(name)) << c.label << many_at_once;
      auto s = capture_failure([&] {
        std::string_view line;
        vz::LineBlock block;
        for (;;) {
          if (many_at_once > 0 && tf.next_block(block, many_at_once)) continue;
          if (tf.next(line) != TextFile::Status::ok) break;
        }
      });
      EXPECT_TRUE(s.stopped) << c.label << many_at_once;
      EXPECT_EQ(s.status, kExitReadError) << c.label << many_at_once;
      EXPECT_EQ(s.message, "VUZAduda: cannot read line " + std::to_string(c.line) +
                               " (longer than 1048576 characters): " + name)
          << c.label << many_at_once;
    }
}

TEST(TextFiles, RequiredLinesAndFilesThatDoNotRead) {
  ScratchDir d("tf_require");
  d.write("one.txt", "only line\n");
  std::filesystem::create_directory("folder");
  struct Case { const char* file; int lines_before; std::string message; } cases[] = {
      // Past the end: the file and what was expected.
      {"one.txt", 1, "VUZAduda: unexpected end of file, expected the header line: one.txt"},
      // A folder would open on this system and then fail every read: it is
      // refused at the open, with the system's reason.
      {"folder", 0,
       "VUZAduda: cannot open input file: folder: " + std::string(std::strerror(EISDIR))},
      {"missing.txt", -1,
       "VUZAduda: cannot open input file: missing.txt: " + std::string(std::strerror(ENOENT))},
  };
  for (const auto& c : cases) {
    TextFile tf;
    auto s = capture_failure([&] {
      tf.open_or_fail(c.file);
      for (int k = 0; k < c.lines_before; ++k) tf.require("a line");
      tf.require("the header line");
    });
    EXPECT_TRUE(s.stopped) << c.file;
    EXPECT_EQ(s.status, kExitReadError) << c.file;
    EXPECT_EQ(s.message, c.message) << c.file;
  }
  // A file not open reads as an error, not as an empty file.
  TextFile closed;
  std::string_view line;
  EXPECT_FALSE(closed.is_open());
  EXPECT_EQ(closed.next(line), TextFile::Status::error);
  closed.rewind();  // nothing to go back over
}

TEST(TextFiles, APipeCannotBeReadASecondTime) {
  ScratchDir d("tf_fifo");
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  std::thread writer([&] {
    std::ofstream f("fifo", std::ios::binary);
    f << "one\ntwo\n";
  });
  TextFile tf;
  ASSERT_TRUE(tf.open("fifo"));
  std::string_view line;
  while (tf.next(line) == TextFile::Status::ok) {
  }
  writer.join();
  auto s = capture_failure([&] { tf.rewind(); });
  EXPECT_TRUE(s.stopped) << "rewind of a pipe went through";
  EXPECT_EQ(s.status, kExitReadError);
  EXPECT_NE(s.message.find("fifo"), std::string::npos) << s.message;
}

// Writes text into a gzip file with zlib.
void write_gzip(const std::string& path, const std::string& text) {
  gzFile g = gzopen(path.c_str(), "wb");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(gzwrite(g, text.data(), unsigned(text.size())), int(text.size()));
  ASSERT_EQ(gzclose(g), Z_OK);
}

TEST(TextFiles, GzipFilesReadAsTheirText) {
  ScratchDir d("tf_gzip");
  // Many lines, so that blocks and the buffer refill over the compressed stream.
  std::string text;
  for (int k = 0; k < 200000; ++k) text += "line " + std::to_string(k) + "\n";
  write_gzip("t.txt.gz", text + "last");
  TextFile tf;
  ASSERT_TRUE(tf.open("t.txt.gz"));
  std::string_view line;
  LineBlock block;
  std::string got;
  for (int pass = 0; pass < 2; ++pass) {  // the second after a rewind, which opens it again
    got.clear();
    while (tf.next_block(block, 1 << 16)) got += block.text();
    while (tf.next(line) == TextFile::Status::ok) got += std::string(line) + "\n";
    EXPECT_EQ(got, text + "last\n") << pass;
    EXPECT_EQ(tf.line_number(), 200001) << pass;
    tf.rewind();
  }
  // A file named otherwise is read as it is, gzip or not.
  d.write("plain.txt", "a\n");
  ASSERT_TRUE(tf.open("plain.txt"));
  ASSERT_EQ(tf.next(line), TextFile::Status::ok);
  EXPECT_EQ(line, "a");
}

TEST(TextFiles, CorruptOrCutOffGzipFilesEndTheRun) {
  ScratchDir d("tf_gzip_bad");
  std::string text;
  for (int k = 0; k < 50000; ++k) text += "record " + std::to_string(k * 7919 % 100003) + "\n";
  write_gzip("whole.gz", text);
  std::ifstream in("whole.gz", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string spoiled = bytes;
  for (std::size_t k = 100; k < 140; ++k) spoiled[k] = char(spoiled[k] ^ 0x5a);
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"cut.gz", bytes.substr(0, bytes.size() / 2), "unexpected end of file"},
      {"tail.gz", bytes.substr(0, bytes.size() - 4), "unexpected end of file"},  // no length
      {"spoiled.gz", spoiled, "cannot read the compressed file"},
  };
  for (const Case& c : cases) {
    d.write(c.name, c.bytes);
    TextFile tf;
    ASSERT_TRUE(tf.open(c.name));
    const vztest::Stopped s = capture_failure([&] {
      std::string_view line;
      while (tf.next(line) == TextFile::Status::ok) {
      }
    });
    EXPECT_TRUE(s.stopped) << c.name;
    EXPECT_EQ(s.status, 127) << c.name;
    EXPECT_NE(s.message.find(c.name), std::string::npos) << s.message;
    EXPECT_NE(s.message.find(c.reason), std::string::npos) << s.message;
  }
  // One that is not there fails to open, with the system's reason.
  TextFile tf;
  EXPECT_FALSE(tf.open("missing.gz"));
  EXPECT_EQ(errno, ENOENT);
}
