#pragma once
// Text files read as lines by a pipeline of stages, for every text format
// with many lines: a reading stage that alone owns the files and reads them
// in blocks of whole lines, a parsing stage that splits each block at line
// ends and parses the parts side by side, and the taker, which gets the
// results in file order.
//
// Thread rules (the pipeline keeps them by construction):
// - Only a reading stage touches a file, from the pipeline's start to its
//   end; the files are the caller's again once the pipeline is gone (or,
//   file by file, once the taker has taken a file's end).
// - The parsing stage takes from the reading stages and the taker from the
//   parsing stage; the pipeline owns them all and stops the parsing stage
//   before the reading stages it takes from, so that no stage outlives
//   what it takes from, whatever ends the run.
// - The parser is copied for each part: the parts share nothing. It may be
//   changed only while the pipeline waits at a line read in turn. What it
//   reads on every line is best its own (copied) or in memory nothing writes
//   meanwhile: a pointer to a record beside the taker's locals makes every
//   line wait for the cache line the taker writes.
// - While the pipeline waits at a line read in turn, the parsing stage is
//   stopped and the taker alone reads on (next()); go_on() hands the place
//   it reached back. Misuse (take() while waiting, next() or parser() when
//   not) is a fault of the program, not of its input: it aborts.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "core/parallel.h"
#include "core/text_file.h"

namespace vz {

// The sizes a format reads with.
struct PipelineShape {
  std::size_t block_size = std::size_t{1} << 20;  // bytes of lines read at a time
  std::size_t part_size = 32 * 1024;              // bytes of lines one thread parses at a time
  std::size_t max_parts = 64;                     // parts of a block at most
  std::size_t readers = 1;  // reading stages: file k is read by stage k % readers
  // Batches the parsing stage makes ahead of the taker: more keep a run of
  // many small files (a batch or two a file) from waiting at each hand-over.
  std::size_t batches_ahead = 2;
  // A file not open when its stage gets to it is opened then, by its name,
  // and closed at its end: a stage holds one such file open at a time. One
  // that cannot be opened ends the run at its turn, as its open would have.
  bool open_when_reached = false;
  // Each file's line 1 is read in turn, not parsed: a header that sets how
  // the file's lines parse (the taker sets the parser while the pipeline
  // waits there), so that files of different headers share one pipeline.
  bool first_line_in_turn = false;
};

// What the reading stages hand on: a block of whole lines of one file, a
// line read alone (one the block could not hold whole), or the file's end.
struct ReadText {
  std::size_t file = 0;  // index among the files
  enum class Kind { block, alone, end } kind = Kind::block;
  bool failed = false;  // end: the file stopped reading (rather than ended)
  int open_error = 0;   // end: the file could not be opened when reached (errno)
  LineBlock block;      // block: each line with its LF
  std::string single;   // alone: the line as TextFile::next gave it
  long first_line = 0;  // number in the file of the (first) line
};

// The reading stages and the files they own (not a template: what is
// shared by every pipeline).
class PipelineReading {
 public:
  PipelineReading(const std::vector<TextFile*>& files, const PipelineShape& shape);
  // Ends the stages, then closes the files they opened and did not reach the
  // end of (a run that stops at one file may have the next one open).
  ~PipelineReading();
  PipelineReading(const PipelineReading&) = delete;
  PipelineReading& operator=(const PipelineReading&) = delete;
  ReadText* take(std::size_t file);  // the next text of that file's stage
  std::size_t files() const { return names_.size(); }
  const std::string& name(std::size_t file) const { return names_[file]; }

 private:
  std::vector<std::string> names_;  // copied before the stages start
  std::vector<TextFile*> files_;
  std::vector<std::size_t> at_;     // the file each stage is in
  std::vector<int> open_here_;      // a stage opened that file and has not closed it (0 or 1)
  std::vector<std::unique_ptr<MadeAhead<ReadText>>> stages_;
};

// Parser: a copyable type with
//   using Result = ...;  // what a line gives the taker (default constructible)
//   bool read(std::string_view line, Result& r);
// line is the line without its LF (nor a CR before it); read returns false
// when the line must be read in turn: nothing after it is parsed until the
// taker has seen it and called go_on(). A file's line 1 read in turn by the
// shape (first_line_in_turn) is not given to read: its Result stays as
// constructed, the line is the part's stop_line. A parser that reads each
// file by its place among the files has
//   void begin_file(std::size_t file);
// called on its copy before the copy reads that file's lines (it reads there
// only what nothing writes meanwhile): no wait at each file, as a parser
// changed by the taker needs.
template <class Parser>
class LinePipeline final : public LineSource {
 public:
  using Result = typename Parser::Result;
  // The results of a part of a block, one a line, numbered from first_line.
  // A cache line of its own: the parts grow side by side.
  struct alignas(64) Part {
    std::vector<Result> lines;
    long first_line = 0;
    std::size_t end = 0;   // after the last line parsed, in the block's text
    bool stopped = false;  // its last line must be read in turn
    std::string_view stop_line;  // stopped: that line, as the parser had it
  };
  // What the taker gets: the parts of a block, or the end of a file.
  struct Batch {
    std::size_t file = 0;
    bool end_of_file = false;  // no lines: the file ended here
    bool failed = false;       // end_of_file: the file stopped reading
    int open_error = 0;        // end_of_file: it could not be opened (errno); take() fails
    // The last line of the last part must be read in turn: the pipeline
    // waits for go_on().
    bool paused = false;
    std::span<const Part> parts() const { return {parts_.data(), nparts_}; }

   private:
    friend class LinePipeline;
    LineBlock block_;
    std::string own_;
    std::string_view text_;
    bool alone_ = false;
    bool starts_file_ = false;  // the text begins at the file's line 1
    long first_line_ = 0;
    std::vector<Part> parts_;
    std::size_t nparts_ = 0;
  };

  LinePipeline(const std::vector<TextFile*>& files, const PipelineShape& shape, Parser parser)
      : shape_(shape), parser_(std::move(parser)), reading_(files, shape_) {
    parsing_ = std::make_unique<MadeAhead<Batch>>(shape_.batches_ahead, [this](Batch& b) { return make(b); });
  }
  ~LinePipeline() override {
    {
      std::lock_guard<std::mutex> lock(m_);
      stopping_ = true;
    }
    changed_.notify_all();
    parsing_.reset();  // before the reading stages it takes from
  }

  // The next batch in file order, null after the last file's end; the batch
  // taken before goes back to be made again. A file opened when reached that
  // could not be opened ends the run here, with the open's diagnostic.
  const Batch* take() {
    if (holding_pause_) std::abort();  // go_on() first: the parsing waits for it
    const Batch* b = parsing_->take();
    holding_pause_ = b != nullptr && b->paused;
    if (b != nullptr && b->open_error != 0)
      fail_io(reading_.name(b->file), "cannot open input file", b->open_error);
    return b;
  }

  // While the pipeline waits: the parser, to change how the lines after the
  // one read in turn parse.
  Parser& parser() {
    if (!holding_pause_) std::abort();
    return parser_;
  }
  // While the pipeline waits: the lines after the one read in turn, as
  // TextFile::next gives them (the header of a section reads on through
  // them); the parsing goes on after the last line given.
  Status next(std::string_view& line) override {
    if (!holding_pause_) std::abort();
    for (;;) {
      if (rest_.kind == Rest::Kind::text && !rest_.text.empty()) {
        const std::size_t nl = rest_.text.find('\n');
        std::size_t len = nl;
        if (len > 0 && rest_.text[nl - 1] == '\r') --len;
        line = rest_.text.substr(0, len);
        rest_.text.remove_prefix(nl + 1);
        ++rest_.first_line;
        ++line_;
        return Status::ok;
      }
      if (rest_.kind == Rest::Kind::end) return rest_.failed ? Status::error : Status::eof;
      ReadText* t = reading_.take(file_);
      rest_ = Rest{};
      if (t == nullptr || t->kind == ReadText::Kind::end) {
        rest_.kind = Rest::Kind::end;
        rest_.failed = t == nullptr || t->failed;
        continue;
      }
      if (t->kind == ReadText::Kind::alone) {
        line_ = t->first_line;
        rest_.first_line = t->first_line + 1;
        line = t->single;
        return Status::ok;
      }
      rest_.kind = Rest::Kind::text;
      rest_.from_reading = true;
      rest_.raw = t;
      rest_.text = t->block.text();
      rest_.first_line = t->first_line;
    }
  }
  long line_number() const override { return line_; }
  const std::string& name() const override { return reading_.name(file_); }
  const std::string& name(std::size_t file) const { return reading_.name(file); }

  // After a batch that ends at a line read in turn: the parsing goes on.
  void go_on() {
    holding_pause_ = false;
    {
      std::lock_guard<std::mutex> lock(m_);
      if (!paused_) return;
      paused_ = false;
    }
    changed_.notify_all();
  }

 private:
  // Where the parsing goes on after a line read in turn.
  struct Rest {
    enum class Kind { none, text, end } kind = Kind::none;
    std::string_view text;       // whole lines, each with its LF
    long first_line = 0;         // of text
    bool from_reading = false;   // text is raw's block (else a batch's, copied on)
    ReadText* raw = nullptr;
    bool failed = false;         // end: the file stopped reading
  };

  // Makes the next batch, on the parsing stage's thread.
  bool make(Batch& b) {
    {
      std::unique_lock<std::mutex> lock(m_);
      changed_.wait(lock, [&] { return !paused_ || stopping_; });
      if (stopping_) return false;
    }
    b.nparts_ = 0;
    b.paused = b.end_of_file = b.failed = false;
    b.open_error = 0;
    b.alone_ = false;
    b.starts_file_ = false;
    if (rest_.kind == Rest::Kind::end) {
      b.file = file_;
      b.end_of_file = true;
      b.failed = rest_.failed;
      rest_ = Rest{};
      ++file_;
      return true;
    }
    if (rest_.kind == Rest::Kind::text && !rest_.text.empty()) {
      if (rest_.from_reading) {
        // The text is in a block the taker took while the parsing waited:
        // the block becomes the batch's, as one taken here would.
        std::swap(b.block_, rest_.raw->block);
        b.text_ = rest_.text;
      } else {
        // In the batch before, which the taker may still hold.
        b.own_.assign(rest_.text);
        b.text_ = b.own_;
      }
      b.first_line_ = rest_.first_line;
      rest_ = Rest{};
    } else {
      rest_ = Rest{};
      if (file_ >= reading_.files()) return false;
      ReadText* t = reading_.take(file_);
      if (t == nullptr) return false;
      b.file = file_;
      if (t->kind == ReadText::Kind::end) {
        b.end_of_file = true;
        b.failed = t->failed;
        b.open_error = t->open_error;
        ++file_;
        return true;
      }
      b.first_line_ = t->first_line;
      if (t->kind == ReadText::Kind::alone) {
        b.own_.swap(t->single);
        b.text_ = b.own_;
        b.alone_ = true;
      } else {
        std::swap(b.block_, t->block);
        b.text_ = b.block_.text();
      }
      b.starts_file_ = shape_.first_line_in_turn && b.first_line_ == 1;
    }
    b.file = file_;
    parse(b);
    return true;
  }

  void parse(Batch& b) {
    const std::string_view t = b.text_;
    if (b.starts_file_) {
      // The file's line 1 alone, read in turn; the rest is parsed after it.
      if (b.parts_.empty()) b.parts_.resize(1);
      Part& part = b.parts_[0];
      part.lines.clear();
      part.lines.emplace_back();
      part.first_line = 1;
      const std::size_t nl = b.alone_ ? std::string_view::npos : t.find('\n');
      std::size_t len = nl == std::string_view::npos ? t.size() : nl;
      part.end = nl == std::string_view::npos ? t.size() : nl + 1;
      if (!b.alone_ && len > 0 && t[len - 1] == '\r') --len;
      part.stopped = true;
      part.stop_line = t.substr(0, len);
      b.nparts_ = 1;
      pause(b, part);
      return;
    }
    if (b.alone_) {
      if (b.parts_.empty()) b.parts_.resize(1);
      Part& part = b.parts_[0];
      part.lines.clear();
      part.first_line = b.first_line_;
      part.end = t.size();
      part.stopped = false;
      Parser p = parser_;
      for_file(p, b.file);
      part.lines.emplace_back();
      b.nparts_ = 1;
      if (!p.read(t, part.lines.back())) {
        part.stopped = true;
        part.stop_line = t;
        pause(b, part);
      }
      return;
    }
    // Parts split at line ends, each parsed on its own.
    const std::size_t nparts =
        std::clamp<std::size_t>(t.size() / std::max<std::size_t>(shape_.part_size, 1), 1,
                                std::max<std::size_t>(shape_.max_parts, 1));
    starts_.assign(nparts + 1, t.size());
    starts_[0] = 0;
    for (std::size_t k = 1; k < nparts; ++k) {
      const std::size_t nl = t.find('\n', std::max(starts_[k - 1], k * t.size() / nparts));
      starts_[k] = nl == std::string_view::npos ? t.size() : nl + 1;
    }
    if (b.parts_.size() < nparts) b.parts_.resize(nparts);
    parallel_for(nparts, 1, [&](std::size_t first, std::size_t end) {
      for (std::size_t k = first; k < end; ++k)
        parse_part(t, starts_[k], starts_[k + 1], b.file, b.parts_[k]);
    });
    // Numbered in file order; a part that stopped at a line read in turn is
    // the last: what follows it is parsed once the taker has gone on.
    long number = b.first_line_;
    for (std::size_t k = 0; k < nparts; ++k) {
      Part& part = b.parts_[k];
      part.first_line = number;
      number += long(part.lines.size());
      b.nparts_ = k + 1;
      if (part.stopped) {
        pause(b, part);
        return;
      }
    }
  }

  static void for_file(Parser& p, std::size_t file) {
    if constexpr (requires { p.begin_file(file); }) p.begin_file(file);
  }

  void parse_part(std::string_view t, std::size_t from, std::size_t to, std::size_t file,
                  Part& part) const {
    part.lines.clear();
    part.stopped = false;
    Parser p = parser_;
    for_file(p, file);
    for (std::size_t at = from; at < to;) {
      const std::size_t nl = t.find('\n', at);
      std::size_t len = nl - at;
      if (len > 0 && t[nl - 1] == '\r') --len;
      const std::string_view line = t.substr(at, len);
      at = nl + 1;
      part.lines.emplace_back();
      if (!p.read(line, part.lines.back())) {
        part.end = at;
        part.stopped = true;
        part.stop_line = line;
        return;
      }
    }
    part.end = to;
  }

  // The batch ends at the last line of part: the parsing waits there.
  void pause(Batch& b, Part& part) {
    const long last = part.first_line + long(part.lines.size()) - 1;
    line_ = last;
    rest_ = Rest{};
    if (part.end < b.text_.size()) {
      rest_.kind = Rest::Kind::text;
      rest_.text = b.text_.substr(part.end);
      rest_.first_line = last + 1;
    }
    b.paused = true;
    std::lock_guard<std::mutex> lock(m_);
    paused_ = true;
  }

  const PipelineShape shape_;
  Parser parser_;
  PipelineReading reading_;
  std::vector<std::size_t> starts_;  // of the parts of the block being parsed
  // Handed between the parsing stage and the taker with paused_: the
  // parsing's while it runs, the taker's while it waits.
  std::size_t file_ = 0;  // the file being parsed
  Rest rest_;
  long line_ = 0;  // the line read in turn last, for messages
  std::mutex m_;
  std::condition_variable changed_;
  bool paused_ = false, stopping_ = false;
  bool holding_pause_ = false;  // the taker's: it holds a batch that paused
  std::unique_ptr<MadeAhead<Batch>> parsing_;  // last: it takes from the members above
};

}  // namespace vz
