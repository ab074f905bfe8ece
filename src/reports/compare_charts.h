#pragma once
// Charts that show several runs side by side, one colour per run (label):
// lines over a common axis, soccer plots with one marker per run, and the
// Taylor diagram. Drawn with the parts of reports/chart_parts; each appends
// one <svg> element whose marks carry a <title> with their values.
#include <cstdint>
#include <string>
#include <vector>

#include "reports/benchmarks.h"

namespace vz {

// The colour of the k-th label (0-based); they repeat after eight.
const char* label_colour(std::size_t k);

// One label's values along the chart's positions; -999 leaves a gap.
struct LabelLine {
  std::string label;
  const char* colour;
  const char* dash = nullptr;  // a dashed line (the observed values), or solid
  std::vector<float> values;
};

// Lines over positions 0..n-1 (every series as long as `names`, the text of
// each position for the marks' titles); `ticks` are the positions labelled
// on the x axis with `tick_text`. A line through zero when `zero` and the
// range holds it.
void label_lines_svg(std::string& out, const std::string& title, const std::string& unit,
                     const std::vector<std::string>& names, const std::vector<int>& ticks,
                     const std::vector<std::string>& tick_text,
                     const std::vector<LabelLine>& lines, bool zero);

// One marker of a soccer plot: a label's bias and gross error over its pairs.
struct LabelMark {
  std::string label;
  const char* colour;
  float bias, error;
  int32_t pairs;
  bool whole = true;  // the label's whole period (a large marker); else one of its months
};
// Bias against gross error with the simple and complex terrain boxes of the
// two benchmarks (as the run page's soccer plot): a large marker per label
// for its period and small open ones for its months, in the label's colour.
void label_soccer_svg(std::string& out, const std::string& title, const char* unit,
                      const BenchmarkRow& bias_benchmark, const BenchmarkRow& error_benchmark,
                      const std::vector<LabelMark>& marks);

// One point of a Taylor diagram: the predicted standard deviation over the
// observed one, and the correlation of predicted with observed.
struct TaylorMark {
  std::string label;
  const char* colour;
  double sd_ratio, correlation;
  int64_t pairs;
};
// The Taylor diagram: the distance from the origin is the normalised
// standard deviation, the angle from the x axis the arc cosine of the
// correlation; the observations sit at (1, 0), and the dashed arcs about them
// are the centred RMS difference in units of the observed deviation. A
// negative correlation opens the half circle.
void taylor_svg(std::string& out, const std::string& title, const std::vector<TaylorMark>& marks);

}  // namespace vz
