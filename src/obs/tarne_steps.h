#pragma once
// The steps of the TARNE passes, and the steps kept from one pass for the
// next: while every data line is plain, a restarted counting pass and the
// filling pass replay the steps rather than read the file again.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/missing.h"
#include "obs/grid_position.h"
#include "obs/local_time.h"

namespace vz {

// One step of a pass over the file, in file order: a section header, a line
// of the period whose local hour differs from the line before it in the
// period (or the first such line), or a line in use.
struct Step {
  enum class Kind { header, hour, line } kind = Kind::line;
  int index = 0;               // header: its number among the headers met, 0-based
  ObsTime time{0, 0, 0, 0};    // hour: the line's local time
  int32_t id = 0;              // line: the station's number in order of first appearance
  std::string_view name;       // line: the station name, 15 characters
  float obs[4] = {0, 0, 0, 0};  // line: u, v, temperature, humidity for the store
  float mix[3] = {kMissing, kMissing, kMissing};  // line: the mixing ratio's w, d, p, when asked
  bool replayed = false;       // kept from an earlier pass, not read now
  int32_t note = -1;           // line: its values outside bounds, when it has any
};

// A line's values outside physical bounds, for the filling pass's warnings.
struct BoundsNote {
  uint8_t quantities = 0;  // bit q set: Observed q lies outside
  float value[4] = {0, 0, 0, 0};
  // The line's time and place as the warning gives them, in whens; only a
  // station's first line outside the bounds of a quantity in its pass needs
  // it (-1 for the others: they are only counted).
  int32_t when = -1;
};

// A station as its first line in use gave it.
struct FirstSeen {
  std::string name;
  GridPos pos;
  float lat, lon;
};

// The steps of the passes so far, kept while the lines are plain: a line's
// station number and store values, or -(number of an hour or header step).
// The mixing ratio's values are kept beside them only when keeps_mixing is
// set: a run without a tidy output keeps no more than before.
class KeptSteps {
 public:
  bool keeps_mixing = false;  // set before the first step is kept

  void keep(const Step& s) {
    if (n_ % kChunk == 0) {
      kept_.emplace_back();
      kept_.back().reserve(kChunk);
      if (keeps_mixing) {
        mixed_.emplace_back();
        mixed_.back().reserve(kChunk);
      }
    }
    if (keeps_mixing) mixed_.back().push_back({s.mix[0], s.mix[1], s.mix[2]});
    Kept k{};
    if (s.kind == Step::Kind::line) {
      k.id = s.id;
      std::copy(s.obs, s.obs + 4, k.obs);
      if (s.note >= 0) notes_.emplace_back(n_, s.note);
    } else {
      events_.push_back(s);
      k.id = -int32_t(events_.size());
    }
    kept_.back().push_back(k);
    ++n_;
  }
  // Step i of those kept; replays go through them in order from 0.
  Step step(std::size_t i, const std::vector<FirstSeen>& first_seen) {
    if (i == 0) note_cursor_ = 0;  // the notes follow with a cursor
    const Kept& k = kept_[i / kChunk][i % kChunk];
    Step s;
    if (k.id < 0) {
      s = events_[std::size_t(-k.id - 1)];
      s.replayed = true;
      return s;
    }
    s.replayed = true;
    s.kind = Step::Kind::line;
    s.id = k.id;
    s.name = first_seen[std::size_t(k.id - 1)].name;
    std::copy(k.obs, k.obs + 4, s.obs);
    if (keeps_mixing) {
      const auto& m = mixed_[i / kChunk][i % kChunk];
      std::copy(m.begin(), m.end(), s.mix);
    }
    if (note_cursor_ < notes_.size() && notes_[note_cursor_].first == i)
      s.note = notes_[note_cursor_++].second;
    return s;
  }
  // Forgets them all, their memory with them: they can be as large as the store.
  void forget() {
    std::vector<std::vector<Kept>>().swap(kept_);
    std::vector<std::vector<std::array<float, 3>>>().swap(mixed_);
    events_.clear();
    notes_.clear();
    n_ = 0;
    whole_pass = false;
  }
  std::size_t size() const { return n_; }
  bool whole_pass = false;  // the kept steps run to the pass's end

 private:
  struct Kept {
    int32_t id;
    float obs[4];
  };
  static constexpr std::size_t kChunk = std::size_t(1) << 16;
  std::vector<std::vector<Kept>> kept_;  // in chunks: no copying as it grows
  std::vector<std::vector<std::array<float, 3>>> mixed_;  // beside kept_, with keeps_mixing
  std::vector<Step> events_;             // the hour and header steps
  std::vector<std::pair<std::size_t, int32_t>> notes_;  // kept line step, its note
  std::size_t n_ = 0;
  std::size_t note_cursor_ = 0;
};

}  // namespace vz
