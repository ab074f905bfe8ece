/*
 * Appends the comparison charts to the page as inline SVG: lines over a shared axis, a soccer plot
 * and a Taylor diagram. Each chart first settles its scale from its values and only then draws,
 * because all positions go through that scale. SVG paints in document order, so grids and frames
 * come first, markers after them and the legend last. Colours travel as plain pointers to the
 * constant table here, handed out by label_colour and carried in the line and mark records.
 */
#include "reports/compare_charts.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "reports/chart_parts.h"
#include "reports/page_charts.h"
#include "reports/svg.h"
#include "reports/tidy_groups.h"

namespace vz {

using namespace svg;
using namespace chart;

namespace {

// Colour-blind safe, distinct in print.
constexpr const char* kLabelColours[] = {"#0072b2", "#d55e00", "#009e73", "#cc79a7",
                                         "#e69f00", "#56b4e9", "#7a5195", "#222222"};

// A legend of the labels' colours, in rows that fit `width`.
void label_legend(std::string& out, float x, float y, float width,
                  const std::vector<std::pair<std::string, const char*>>& entries) {
  float at = x;
  for (const auto& [name, colour] : entries) {
    // The text can't be measured here, so its width is estimated: 30 units for the stroke and gaps
    // plus 7 per byte. A name of ten letters takes 100.
    const float w = 30 + 7.0f * float(name.size());
    // The first condition keeps an entry wider than the whole row where it is; it would otherwise
    // leave an empty row above itself.
    if (at > x && at + w > x + width) {
      at = x;
      y += 16;
    }
    line(out, at, y - 4, at + 18, y - 4, colour, " stroke-width=\"2.5\"");
    text(out, at + 22, y, name, "start", "legend");
    at += w;
  }
}

void titled_circle(std::string& out, float cx, float cy, float r, const char* colour,
                   const std::string& title) {
  out.append("<circle fill-opacity=\"0.85\" stroke=\"#222222\" stroke-width=\"0.8\" fill=\"");
  out.append(colour);
  out.push_back('"');
  attr(out, "r", r);
  attr(out, "cx", cx);
  attr(out, "cy", cy);
  // The title element inside the circle is what a browser shows on hover, so no script is needed.
  out.append("><title>");
  put_html(out, title);
  out.append("</title></circle>\n");
}

}  // namespace

const char* label_colour(std::size_t k) {
  // The colours repeat after the table's end: with eight of them, k = 8 has the first one again.
  // The pointer refers to a literal and can be kept.
  return kLabelColours[k % (sizeof kLabelColours / sizeof kLabelColours[0])];
}

void label_lines_svg(std::string& out, const std::string& title, const std::string& unit,
                     const std::vector<std::string>& names, const std::vector<int>& ticks,
                     const std::vector<std::string>& tick_text,
                     const std::vector<LabelLine>& lines, bool zero) {
  constexpr float kWidth = 960, kHeight = 230;
  // Starts reversed, so the first value present sets both ends; lo > hi afterwards means that no
  // line had a value.
  float lo = 1e30f, hi = -1e30f;
  std::vector<float> x(names.size());
  for (std::size_t k = 0; k < x.size(); ++k) x[k] = float(k);
  std::vector<std::vector<bool>> present;
  for (const LabelLine& l : lines) {
    // Worked out once per line and used for the range, the path and the hover marks, so that a
    // missing value is left out of all three.
    std::vector<bool> p(l.values.size());
    for (std::size_t k = 0; k < p.size(); ++k) p[k] = has_value(l.values[k]);
    range_of(l.values, p, lo, hi);
    present.push_back(std::move(p));
  }
  // A chart around zero without values still gets a proper range to pad.
  if (zero && lo > hi) lo = hi = 0.0f;
  padded(lo, hi);
  // The last position, but at least 1: a single name would otherwise give an axis of no width and
  // a division by zero when scaling.
  const float n = float(std::max<std::size_t>(names.size(), 2) - 1);
  Frame f{64, 28, kWidth - 84, kHeight - 78, 0, n, lo, hi};
  open_svg(out, kWidth, kHeight, title);
  text(out, 8, 14, title + (unit.empty() ? "" : " (" + unit + ")"), "start", "title");
  y_axis(out, f, unit);
  for (std::size_t k = 0; k < ticks.size() && k < tick_text.size(); ++k) {
    const float xt = f.x(float(ticks[k]));
    line(out, xt, f.top, xt, f.bottom(), "#eeeeee");
    text(out, xt, f.bottom() + 13, tick_text[k], "middle", "tick");
  }
  // Drawn before the lines so that they stay on top, and only when zero lies strictly inside the
  // range.
  if (zero && f.ymin < 0 && f.ymax > 0) line(out, f.left, f.y(0), f.right(), f.y(0), "#777777");
  for (std::size_t l = 0; l < lines.size(); ++l)
    series_path(out, f, x, lines[l].values, present[l], lines[l].colour, lines[l].dash);
  // The values on hover, one mark per position and line when there are few.
  if (names.size() <= 24 * 62) {
    // Marks are drawn up to 400 positions: a year of days gets them, a month of 744 hours doesn't.
    // names and x are indexed by a line's position, so a line must not have more values than there
    // are names.
    for (std::size_t l = 0; l < lines.size(); ++l)
      for (std::size_t k = 0; k < lines[l].values.size(); ++k)
        if (present[l][k] && names.size() <= 400)
          titled_circle(out, f.x(x[k]), f.y(lines[l].values[k]), 1.8f, lines[l].colour,
                        lines[l].label + " " + names[k] + ": " + stat_text(lines[l].values[k]) +
                            (unit.empty() ? "" : " " + unit));
  }
  std::vector<std::pair<std::string, const char*>> entries;
  for (const LabelLine& l : lines) entries.emplace_back(l.label, l.colour);
  label_legend(out, f.left, kHeight - 18, f.width, entries);
  out.append("</svg>\n");
}

void label_soccer_svg(std::string& out, const std::string& title, const char* unit,
                      const BenchmarkRow& bias_benchmark, const BenchmarkRow& error_benchmark,
                      const std::vector<LabelMark>& marks) {
  constexpr float kSize = 330;
  float bias_limit = 0.0f, error_limit = 0.0f;
  for (const std::optional<Criterion>& c : {bias_benchmark.simple, bias_benchmark.complex})
    if (c) bias_limit = std::max(bias_limit, c->limit);
  for (const std::optional<Criterion>& c : {error_benchmark.simple, error_benchmark.complex})
    if (c) error_limit = std::max(error_limit, c->limit);
  // A quarter more than the wider benchmark keeps both boxes inside the frame.
  float xr = bias_limit * 1.25f, yr = error_limit * 1.25f;
  for (const LabelMark& m : marks)
    if (m.pairs > 0 && has_value(m.bias) && has_value(m.error)) {
      // Markers beyond the boxes widen the frame. A bias limit of 2.0 gives 2.5 at first, and a
      // bias of -3 then raises it to 3.24. The absolute value is used because the x axis runs from
      // -xr to xr.
      xr = std::max(xr, std::fabs(m.bias) * 1.08f);
      yr = std::max(yr, m.error * 1.08f);
    }
  // Three entries to a row, rounded up: four marks reserve two rows.
  const float legend_rows = float((marks.size() + 2) / 3);
  Frame f{54, 30, kSize - 70, kSize - 78, -xr, xr, 0, yr};
  open_svg(out, kSize, kSize + 16 * legend_rows, title + ": bias against gross error");
  text(out, 8, 14, title + " (" + unit + ")", "start", "title");
  soccer_frame(out, f, bias_benchmark, error_benchmark, unit);
  std::vector<std::pair<std::string, const char*>> entries;
  // The months first: the period markers stay on top of them.
  for (bool whole : {false, true})
    for (const LabelMark& m : marks) {
      if (m.whole != whole) continue;
      // Comes before the test for missing values, so a label without a marker is still named in
      // the legend.
      if (whole) entries.emplace_back(m.label, m.colour);
      if (m.pairs == 0 || !has_value(m.bias) || !has_value(m.error)) continue;
      const std::string title = m.label + ": bias " + counted(m.bias, unit, m.pairs) +
                                ", gross error " + counted(m.error, unit, m.pairs);
      if (whole) {
        titled_circle(out, f.x(m.bias), f.y(m.error), 6, m.colour, title);
        continue;
      }
      out.append("<circle r=\"3.5\" fill=\"#ffffff\" stroke-width=\"1.5\" stroke=\"");
      out.append(m.colour);
      out.push_back('"');
      attr(out, "cx", f.x(m.bias));
      attr(out, "cy", f.y(m.error));
      out.append("><title>");
      put_html(out, title);
      out.append("</title></circle>\n");
    }
  label_legend(out, 10, kSize - 4, kSize - 20, entries);
  out.append("</svg>\n");
}

void taylor_svg(std::string& out, const std::string& title, const std::vector<TaylorMark>& marks) {
  // One negative correlation turns the quarter circle into a half circle for the whole diagram.
  bool negative = false;
  double reach = 1.5;
  for (const TaylorMark& m : marks) {
    negative = negative || m.correlation < 0.0;
    reach = std::max(reach, m.sd_ratio * 1.1);
  }
  // A ratio of 1.6 gives 1.76 with its margin and 2.0 here, so the outermost arc falls on a
  // labelled half unit.
  reach = std::ceil(reach * 2.0) / 2.0;  // to half units
  const float radius = 240;
  const float width = negative ? 2 * radius + 80 : radius + 100;
  const float legend_rows = float((marks.size() + 2) / 3);
  const float height = radius + 70 + 16 * legend_rows;
  const float ox = negative ? 40 + radius : 50, oy = 30 + radius;
  // The correlation is the cosine of the angle, so x is sd * r and y is sd * sqrt(1 - r * r). With
  // reach 1.5, a ratio of 1 and a correlation of 0.6 lie 96 right of the origin and 128 above it.
  // The clamp guards against a correlation just past 1 through rounding, whose square root would
  // be NaN.
  const auto px = [&](double sd, double r) {
    return ox + float(sd / reach * radius * std::clamp(r, -1.0, 1.0));
  };
  const auto py = [&](double sd, double r) {
    const double c = std::clamp(r, -1.0, 1.0);
    return oy - float(sd / reach * radius * std::sqrt(1.0 - c * c));
  };
  const auto arc = [&](double cx_sd, double cy_sd, double rr, double from, double to,
                       const char* colour, const char* extra) {
    // A polyline of the arc from angle `from` to `to` (radians) about the point.
    std::string d;
    for (int k = 0; k <= 90; ++k) {
      const double a = from + (to - from) * k / 90.0;
      const double x = cx_sd + rr * std::cos(a), y = cy_sd + rr * std::sin(a);
      // Cuts off what lies outside the diagram or below its axis. The small tolerance keeps the
      // outermost arc, whose points are exactly at reach up to rounding.
      if (std::hypot(x, y) > reach * 1.0001 || y < 0) continue;
      // The first point kept starts the path, wherever on the arc it is.
      d.push_back(d.empty() ? 'M' : 'L');
      put_num(d, ox + float(x / reach * radius));
      d.push_back(' ');
      put_num(d, oy - float(y / reach * radius));
    }
    if (d.empty()) return;
    out.append("<path fill=\"none\" stroke=\"");
    out.append(colour);
    out.append("\"");
    out.append(extra);
    out.append(" d=\"");
    out.append(d);
    out.append("\"/>\n");
  };
  const double pi = std::acos(-1.0);
  open_svg(out, width, height, title + ": Taylor diagram");
  text(out, 8, 14, title + ": Taylor diagram", "start", "title");
  // Standard deviation arcs and their labels along the x axis.
  for (double s = 0.5; s <= reach + 1e-9; s += 0.5) {
    // The arc at 1 is darker, as it marks the deviation of the observations.
    arc(0, 0, s, 0, negative ? pi : pi / 2, s == 1.0 ? "#999999" : "#dddddd", "");
    text(out, px(s, 1), oy + 13, num(float(s), 1), "middle", "tick");
    if (negative) text(out, px(s, -1), oy + 13, num(float(s), 1), "middle", "tick");
  }
  line(out, ox - (negative ? radius : 0), oy, ox + radius, oy, "#777777");
  line(out, ox, oy, ox, oy - radius, "#777777");
  text(out, ox + radius / 2, oy + 28, "standard deviation / observed", "middle", "axis");
  // Correlation rays.
  for (double r : {0.0, 0.2, 0.4, 0.6, 0.8, 0.9, 0.95, 0.99, -0.2, -0.4, -0.6, -0.8, -0.9}) {
    if (r < 0 && !negative) continue;
    line(out, ox, oy, px(reach, r), py(reach, r), "#e4e4e4");
    // The numbers sit 5 % beyond the rays' ends, on the same line from the origin.
    text(out, ox + (px(reach, r) - ox) * 1.05f, oy + (py(reach, r) - oy) * 1.05f + 3,
         num(float(r), r == 0.95 || r == 0.99 ? 2 : 1), "middle", "tick");
  }
  text(out, px(reach * 0.78, 0.72), py(reach * 0.78, 0.72) - 8, "correlation", "middle", "axis");
  // Centred RMS difference about the observations.
  for (double e = 0.5; e <= reach; e += 0.5) arc(1, 0, e, 0, pi, "#9ecae1", " stroke-dasharray=\"4 3\"");
  // The dashed arcs are centred on this point. By the law of cosines a marker's distance from it
  // is the centred RMS difference over the observed deviation: a ratio of 1 with a correlation of
  // 0.5 gives 1 + 1 - 1 = 1, on the arc of radius 1.
  titled_circle(out, px(1, 1), py(1, 1), 5, "#000000", "observed: standard deviation 1, correlation 1");
  std::vector<std::pair<std::string, const char*>> entries;
  for (const TaylorMark& m : marks) {
    entries.emplace_back(m.label, m.colour);
    std::string t = m.label + ": standard deviation " + stat_text(float(m.sd_ratio), 3) +
                    " of the observed, correlation " + stat_text(float(m.correlation), 3) +
                    " (n=" + int_text(m.pairs) + ")";
    titled_circle(out, px(m.sd_ratio, m.correlation), py(m.sd_ratio, m.correlation), 6, m.colour,
                  t);
  }
  // Starts 12 units below the axis caption, in the room that height reserved for the rows.
  label_legend(out, 10, radius + 70, width - 20, entries);
  out.append("</svg>\n");
}

}  // namespace vz
