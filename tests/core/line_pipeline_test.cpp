// The line pipeline: every line once, in file order and numbered as
// TextFile::next gives them, over many blocks and files, on any number of
// threads; lines read in turn that change how the later lines parse; a
// failure raised at its turn; a pipeline ended early.
#include "core/line_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"
#include "core/parallel.h"
#include "test_support.h"

namespace {

using vz::LinePipeline;
using vz::PipelineShape;
using vz::TextFile;
using vztest::capture_failure;
using vztest::ScratchDir;

// Lines as the parser had them. A line beginning with '#' is read in turn;
// every line is given the prefix in force when it was parsed.
struct Recorder {
  struct Result {
    std::string text;
    int prefix = 0;
  };
  int prefix = 0;
  bool read(std::string_view line, Result& r) {
    r.text.assign(line);
    r.prefix = prefix;
    return line.empty() || line[0] != '#';
  }
};

// A line as the test expects it: its file, number, text and the prefix it was parsed by.
struct Seen {
  std::size_t file;
  long number;
  std::string text;
  int prefix;
  bool operator==(const Seen&) const = default;
};

// The first line where two takings differ, for the message; "" when alike.
std::string first_difference(const std::vector<Seen>& got, const std::vector<Seen>& want) {
  const auto text = [](const Seen& s) {
    return "file " + std::to_string(s.file) + " line " + std::to_string(s.number) + " \"" +
           s.text.substr(0, 40) + "\" prefix " + std::to_string(s.prefix);
  };
  for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    if (i < got.size() && i < want.size() && got[i] == want[i]) continue;
    return "at " + std::to_string(i) + ": got " + (i < got.size() ? text(got[i]) : "nothing") +
           ", want " + (i < want.size() ? text(want[i]) : "nothing");
  }
  return "";
}

std::vector<std::string> lines_of(const std::string& path) {
  TextFile f;
  EXPECT_TRUE(f.open(path));
  std::vector<std::string> out;
  std::string_view line;
  while (f.next(line) == TextFile::Status::ok) out.emplace_back(line);
  return out;
}

// Takes everything from a pipeline over the files. At a line "#n" the taker
// reads the next n lines in turn (recorded with prefix -1) and sets the
// prefix to n; ends are recorded as a line "<end>".
std::vector<Seen> take_all(const std::vector<TextFile*>& files, const PipelineShape& shape) {
  std::vector<Seen> seen;
  LinePipeline<Recorder> p(files, shape, Recorder{});
  while (const auto* b = p.take()) {
    if (b->end_of_file) {
      seen.push_back({b->file, 0, "<end>", 0});
      continue;
    }
    for (const auto& part : b->parts())
      for (std::size_t i = 0; i < part.lines.size(); ++i)
        seen.push_back({b->file, part.first_line + long(i), part.lines[i].text,
                        part.lines[i].prefix});
    if (!b->paused) continue;
    const std::string& last = b->parts().back().lines.back().text;
    EXPECT_EQ(b->parts().back().stop_line, last);
    const int n = std::stoi(last.substr(1));
    for (int k = 0; k < n; ++k) {
      std::string_view line;
      if (p.next(line) != TextFile::Status::ok) break;
      seen.push_back({b->file, p.line_number(), std::string(line), -1});
    }
    p.parser().prefix = n;
    p.go_on();
  }
  return seen;
}

// What take_all must see, worked out line by line from TextFile::next.
std::vector<Seen> expected(const std::vector<std::string>& paths) {
  std::vector<Seen> want;
  int prefix = 0;  // the parser's: it goes on from one file to the next
  for (std::size_t f = 0; f < paths.size(); ++f) {
    const std::vector<std::string> lines = lines_of(paths[f]);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      want.push_back({f, long(i) + 1, lines[i], prefix});
      if (!lines[i].empty() && lines[i][0] == '#') {
        const int n = std::stoi(lines[i].substr(1));
        for (int k = 0; k < n && i + 1 < lines.size(); ++k, ++i)
          want.push_back({f, long(i) + 2, lines[i + 1], -1});
        prefix = n;
      }
    }
    want.push_back({f, 0, "<end>", 0});
  }
  return want;
}

TEST(LinePipeline, EveryLineOnceInFileOrderOnAnyThreadsWithLinesReadInTurn) {
  ScratchDir d("pipeline_order");
  // Many small blocks: CR LF ends, an empty file, lines read in turn in the
  // middle of a block, at a block's end and reading on past it, a line longer
  // than a block (read alone), a last line without its LF, and a line read
  // in turn that asks for more lines than the file has.
  std::string big;
  for (int i = 1; i <= 6000; ++i) {
    big += "line " + std::to_string(i) + (i % 7 == 0 ? "\r\n" : "\n");
    if (i % 997 == 0) big += "#" + std::to_string(i % 5) + "\n";
    if (i == 3000) big += std::string(20000, 'w') + "\n";
    if (i == 4000) big += "#300\n";
  }
  d.write("big.txt", big + "no line end");
  d.write("empty.txt", "");
  d.write("short.txt", "a\n#2\nb\r\nc\nd\n#9\ne\n");
  const std::vector<std::string> paths = {"big.txt", "empty.txt", "short.txt"};
  const std::vector<Seen> want = expected(paths);
  for (const int threads : {1, 3, 8})
    for (const std::size_t readers : {1, 2})
      for (const std::size_t block : {std::size_t{100}, std::size_t{1} << 20})
      for (const std::size_t ahead : {std::size_t{2}, std::size_t{8}}) {
        vz::ScopedWorkerThreads scoped(threads);
        std::vector<TextFile> files(paths.size());
        std::vector<TextFile*> pointers;
        for (std::size_t f = 0; f < paths.size(); ++f) {
          ASSERT_TRUE(files[f].open(paths[f]));
          pointers.push_back(&files[f]);
        }
        PipelineShape shape;
        shape.block_size = block;
        shape.part_size = 256;
        shape.readers = readers;
        shape.batches_ahead = ahead;
        EXPECT_EQ(first_difference(take_all(pointers, shape), want), "")
            << threads << " threads, " << readers << " readers, block " << block << ", "
            << ahead << " batches ahead";
      }
}

// With first_line_in_turn every file's line 1 is read in turn, unparsed,
// whatever the block holds: there the taker sets the parser from it (a
// header "=n" sets the prefix n), and the file's later lines are parsed by
// that parser alone. An empty file has no line 1; a line 1 longer than a
// block (read alone), one with CR LF, and a file of its line 1 alone.
TEST(LinePipeline, EachFilesFirstLineReadInTurnSetsItsParser) {
  ScratchDir d("pipeline_first_line");
  std::string big = "=5\n";
  for (int i = 2; i <= 5000; ++i) big += "line " + std::to_string(i) + "\n";
  d.write("big.txt", big);
  d.write("empty.txt", "");
  d.write("long.txt", "=7" + std::string(5000, ' ') + "\nx\ny\n");
  d.write("crlf.txt", "=3\r\na\r\nb\n");
  d.write("alone.txt", "=9");
  const std::vector<std::string> paths = {"big.txt", "empty.txt", "long.txt", "crlf.txt",
                                          "alone.txt"};
  std::vector<Seen> want;
  for (std::size_t f = 0; f < paths.size(); ++f) {
    const std::vector<std::string> lines = lines_of(paths[f]);
    for (std::size_t i = 0; i < lines.size(); ++i)
      want.push_back({f, long(i) + 1, lines[i], i == 0 ? -2 : std::stoi(lines[0].substr(1))});
    want.push_back({f, 0, "<end>", 0});
  }
  for (const int threads : {1, 8})
    for (const std::size_t readers : {1, 2})
      for (const std::size_t block : {std::size_t{100}, std::size_t{1} << 20})
      for (const std::size_t ahead : {std::size_t{2}, std::size_t{8}}) {
        vz::ScopedWorkerThreads scoped(threads);
        std::vector<TextFile> files(paths.size());
        std::vector<TextFile*> pointers;
        for (std::size_t f = 0; f < paths.size(); ++f) {
          ASSERT_TRUE(files[f].open(paths[f]));
          pointers.push_back(&files[f]);
        }
        PipelineShape shape;
        shape.block_size = block;
        shape.part_size = 256;
        shape.readers = readers;
        shape.first_line_in_turn = true;
        shape.batches_ahead = ahead;
        std::vector<Seen> seen;
        LinePipeline<Recorder> p(pointers, shape, Recorder{-1});
        while (const auto* b = p.take()) {
          if (b->end_of_file) {
            seen.push_back({b->file, 0, "<end>", 0});
            continue;
          }
          const auto parts = b->parts();
          for (std::size_t k = 0; k < parts.size(); ++k)
            for (std::size_t i = 0; i < parts[k].lines.size(); ++i) {
              if (b->paused && k + 1 == parts.size() && i + 1 == parts[k].lines.size()) {
                // Not parsed: its result as constructed.
                EXPECT_EQ(parts[k].lines[i].text, "");
                seen.push_back({b->file, parts[k].first_line + long(i),
                                std::string(parts[k].stop_line), -2});
                continue;
              }
              seen.push_back({b->file, parts[k].first_line + long(i), parts[k].lines[i].text,
                              parts[k].lines[i].prefix});
            }
          if (!b->paused) continue;
          p.parser().prefix = std::stoi(std::string(parts.back().stop_line.substr(1)));
          p.go_on();
        }
        EXPECT_EQ(first_difference(seen, want), "")
            << threads << " threads, " << readers << " readers, block " << block << ", "
            << ahead << " batches ahead";
      }
}

// A line past the length bound ends the run where a reading line by line
// meets it: the lines before it are all taken first, whatever was read ahead.
TEST(LinePipeline, ReadFailureRaisedAtItsTurn) {
  ScratchDir d("pipeline_failure");
  std::string text;
  for (int i = 1; i <= 20000; ++i) text += "line " + std::to_string(i) + "\n";
  d.write("over.txt", text + std::string(TextFile::kMaxLine + 1, 'x') + "\nafter\n");
  for (const int threads : {1, 8}) {
    vz::ScopedWorkerThreads scoped(threads);
    TextFile f;
    ASSERT_TRUE(f.open("over.txt"));
    long taken = 0;
    const vztest::Stopped stop = capture_failure([&] {
      LinePipeline<Recorder> p({&f}, PipelineShape{}, Recorder{});
      while (const auto* b = p.take())
        for (const auto& part : b->parts()) taken += long(part.lines.size());
    });
    EXPECT_EQ(stop.status, vz::kExitReadError) << threads;
    EXPECT_NE(stop.message.find("line 20001"), std::string::npos) << stop.message;
    EXPECT_EQ(taken, 20000) << threads;
  }
}

// A pipeline given up early, while it reads ahead or while it waits at a
// line read in turn, ends its stages without a hang; the file is then the
// caller's again.
TEST(LinePipeline, EndedEarlyWhileReadingAheadOrWaiting) {
  ScratchDir d("pipeline_early");
  std::string text;
  for (int i = 1; i <= 100000; ++i) text += (i == 50 ? "#1" : "line " + std::to_string(i)) + "\n";
  d.write("t.txt", text);
  for (const bool wait : {false, true}) {
    TextFile f;
    ASSERT_TRUE(f.open("t.txt"));
    {
      PipelineShape shape;
      shape.block_size = 4096;
      LinePipeline<Recorder> p({&f}, shape, Recorder{});
      const auto* b = p.take();
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->paused, true);
      if (!wait) {
        p.go_on();
        ASSERT_NE(p.take(), nullptr);
      }
    }
    std::string_view line;
    EXPECT_EQ(f.next(line), TextFile::Status::ok) << wait;
    f.rewind();
    ASSERT_EQ(f.next(line), TextFile::Status::ok);
    EXPECT_EQ(line, "line 1");
  }
}

}  // namespace
