#pragma once
// The parts the page's charts are drawn from, shared by the run's page
// (page_charts) and combine's comparison page (compare_charts): plotting
// frames, round ticks, axes, series paths, legends and the chart colours.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vz::chart {

inline constexpr const char* kObsColour = "#222222";
inline constexpr const char* kPrdColour = "#d95f02";
inline constexpr const char* kBiasColour = "#1b9e77";
inline constexpr const char* kRmseColour = "#7570b3";
inline constexpr const char* kSimpleColour = "#1a9850";
inline constexpr const char* kComplexColour = "#4575b4";

// Blue (predicted too low) to red (too high), white in the middle.
inline constexpr const char* kDiverging[] = {"#2166ac", "#4393c3", "#92c5de",
                                             "#d1e5f0", "#f7f7f7", "#fddbc7",
                                             "#f4a582", "#d6604d", "#b2182b"};
inline constexpr int kDivergingCount = 9;

// A plotting area and the ranges it shows.
struct Frame {
  float left, top, width, height;
  float xmin, xmax, ymin, ymax;
  float x(float v) const {
    return xmax > xmin ? left + (v - xmin) / (xmax - xmin) * width : left + width / 2;
  }
  float y(float v) const {
    return ymax > ymin ? top + height - (v - ymin) / (ymax - ymin) * height : top + height / 2;
  }
  float bottom() const { return top + height; }
  float right() const { return left + width; }
};

// Tick values and the decimals they are labelled with.
struct Ticks {
  std::vector<float> at;
  int decimals = 0;
};

// Round steps of 1, 2 or 5 times a power of ten, about `target` of them over [lo, hi].
Ticks nice_ticks(float lo, float hi, int target);
// The labels of the y axis's ticks, with grid lines across the frame when `grid`.
void y_ticks(std::string& out, const Frame& f, const Ticks& t, bool grid);
void x_ticks(std::string& out, const Frame& f, const Ticks& t);
// The frame's outline. The soccer plot has always written its style first:
// the page's bytes stay as they were.
inline constexpr std::string_view kOutline = " fill=\"none\" stroke=\"#999999\"";
enum class StyleAt { end, start };
void outline(std::string& out, const Frame& f, StyleAt style);
// The y axis's title, turned upright at x (with its decimals), centred on the frame.
void y_title(std::string& out, const Frame& f, float x, int decimals, const std::string& label);
// Grid lines and labels of the y axis, the frame's outline and the axis title.
void y_axis(std::string& out, const Frame& f, const std::string& label);
// A series as one path: "M" starts a run of present values, a missing one
// ends it. A lone value is a dot (a zero-length segment with a round cap).
void series_path(std::string& out, const Frame& f, const std::vector<float>& x,
                 const std::vector<float>& y, const std::vector<bool>& present,
                 const char* colour, const char* dash = nullptr);
void legend(std::string& out, float x, float y,
            std::initializer_list<std::pair<const char*, const char*>> entries);
// "1.23 m/s (n=12)"
std::string counted(float v, const char* unit, int n);
void range_of(const std::vector<float>& v, const std::vector<bool>& present, float& lo,
              float& hi);
// A range with room around it; a flat or empty one becomes [v - 1, v + 1].
void padded(float& lo, float& hi);

}  // namespace vz::chart
