/*
 * Turns pooled statistics into inline SVG text appended to the caller's string. The helpers in
 * chart pick ticks, pad ranges and draw axes, curves and legends, and the chart functions below
 * combine them. A chart first collects its values, with flags or tests for the missing ones, and
 * derives the value range. It then puts that range into a Frame, whose x() and y() turn values
 * into pixels, so the range must be final before an axis or mark is drawn. Elements are written
 * from back to front, since SVG paints in document order. Nothing is kept between calls.
 */
#include "reports/page_charts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>

#include "core/format.h"
#include "core/tidy_text.h"
#include "reports/chart_parts.h"
#include "reports/pair_charts.h"
#include "reports/svg.h"

namespace vz {

using namespace svg;

namespace chart {

// The step is 1, 2, 5 or 10 times a power of ten, whichever suits the range divided by target, so
// target is a guide and not a limit. For 0 to 23 with target 4, raw is 5.75, the step becomes 5
// and the ticks are 0, 5, 10, 15 and 20.
Ticks nice_ticks(float lo, float hi, int target) {
  Ticks t;
  // Written as a negation so that a NaN bound, like an empty range, gives no ticks instead of a
  // loop on a meaningless step.
  if (!(hi > lo)) return t;
  const double raw = (double(hi) - double(lo)) / target;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / magnitude;
  const double step = (norm < 1.5 ? 1.0 : norm < 3.0 ? 2.0 : norm < 7.0 ? 5.0 : 10.0) * magnitude;
  // A step of 0.5 has a logarithm of about -0.3, floored to -1, hence one decimal; steps of 1 and
  // more give none. The small addition keeps a power of ten such as 0.01 from gaining a decimal
  // when its logarithm rounds just below -2.
  t.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
  // The slack of a billionth of a step keeps ticks that fall exactly on lo or hi despite rounding.
  // Repeated addition can also leave a tiny remainder at zero, which is snapped to a plain 0 so
  // the label has no minus sign.
  for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step)
    t.at.push_back(std::fabs(v) < step * 1e-6 ? 0.0f : static_cast<float>(v));
  return t;
}

// The labels of the y axis's ticks, with grid lines across the frame when `grid`.
void y_ticks(std::string& out, const Frame& f, const Ticks& t, bool grid) {
  for (float v : t.at) {
    const float y = f.y(v);
    if (grid) line(out, f.left, y, f.right(), y, "#dddddd");
    // The baseline lies 3 units below the tick's line so that the digits look centred on it.
    text(out, f.left - 4, y + 3, num(v, t.decimals), "end", "tick");
  }
}

// Unlike y_ticks this draws its grid lines unconditionally. The ticks need not come from
// nice_ticks: diurnal_svg passes a fixed list.
void x_ticks(std::string& out, const Frame& f, const Ticks& t) {
  for (float v : t.at) {
    const float x = f.x(v);
    line(out, x, f.top, x, f.bottom(), "#dddddd");
    text(out, x, f.bottom() + 13, num(v, t.decimals), "middle", "tick");
  }
}

// The frame's outline. The soccer plot has always written its style first:
// the page's bytes stay as they were.
void outline(std::string& out, const Frame& f, StyleAt style) {
  // One of the two style arguments is filled and the other left empty, so the choice changes the
  // order of the attributes and not the look.
  rect(out, f.left, f.top, f.width, f.height, style == StyleAt::start ? kOutline : "",
       style == StyleAt::end ? kOutline : "");
}

// The y axis's title, turned upright at x (with its decimals), centred on the frame.
void y_title(std::string& out, const Frame& f, float x, int decimals, const std::string& label) {
  // The translation sets the anchor first and the rotation then turns the text about that point,
  // so the title reads from bottom to top.
  out.append("<text class=\"axis\" transform=\"translate(");
  put_num(out, x, decimals);
  out.push_back(',');
  put_num(out, f.top + f.height / 2);
  out.append(") rotate(-90)\" text-anchor=\"middle\">");
  put_html(out, label);
  out.append("</text>\n");
}

// Grid lines and labels of the y axis, the frame's outline and the axis title.
void y_axis(std::string& out, const Frame& f, const std::string& label) {
  y_ticks(out, f, nice_ticks(f.ymin, f.ymax, 4), true);
  outline(out, f, StyleAt::end);
  // The tick labels end 4 units left of the frame; 42 units leave them room, so a caller's frame
  // needs a left margin wider than that.
  y_title(out, f, f.left - 42, 1, label);
}

// A series as one path: "M" starts a run of present values, a missing one
// ends it. A lone value is a dot (a zero-length segment with a round cap).
void series_path(std::string& out, const Frame& f, const std::vector<float>& x,
                 const std::vector<float>& y, const std::vector<bool>& present,
                 const char* colour, const char* dash) {
  // The three vectors run in parallel and need the same length. With present values at 0, 1 and 3
  // and a gap at 2, the path reads M, L, M, and the last point gets h0 because it has no neighbour
  // to join.
  std::string d;
  bool open = false;
  for (std::size_t k = 0; k < y.size(); ++k) {
    if (!present[k]) {
      open = false;
      continue;
    }
    // Alone means that no run is open and the next value is missing or past the end. A bare M
    // paints nothing, so such a value would vanish without its zero-length segment.
    const bool alone = !open && (k + 1 >= y.size() || !present[k + 1]);
    d.push_back(open ? 'L' : 'M');
    put_num(d, f.x(x[k]));
    d.push_back(' ');
    put_num(d, f.y(y[k]));
    if (alone) d.append("h0");
    open = true;
  }
  // With no value present the element is left out altogether, not written with an empty path.
  if (d.empty()) return;
  out.append("<path fill=\"none\" stroke-width=\"1.6\" stroke-linecap=\"round\""
             " stroke-linejoin=\"round\" stroke=\"");
  out.append(colour);
  out.push_back('"');
  if (dash) {
    out.append(" stroke-dasharray=\"");
    out.append(dash);
    out.push_back('"');
  }
  out.append(" d=\"");
  out.append(d);
  out.append("\"/>\n");
}

// Entries are laid out from left to right. The text's width isn't known here, so it is estimated
// at 7 units per byte: after "observed", 8 bytes, the next entry starts 30 + 56 = 86 units further
// on.
void legend(std::string& out, float x, float y,
            std::initializer_list<std::pair<const char*, const char*>> entries) {
  for (const auto& [colour, name] : entries) {
    line(out, x, y - 4, x + 18, y - 4, colour, " stroke-width=\"2.5\"");
    text(out, x + 22, y, name, "start", "legend");
    x += 30 + 7.0f * float(std::string_view(name).size());
  }
}

// "1.23 m/s (n=12)"
std::string counted(float v, const char* unit, int n) {
  std::string s = stat_text(v);
  // A missing value reads "n/a (n=0)", without the unit.
  if (has_value(v) && unit[0] != '\0') {
    s.push_back(' ');
    s.append(unit);
  }
  s.append(" (n=");
  s.append(int_text(n));
  s.push_back(')');
  return s;
}

// Widens lo and hi in place, so calls can be chained over several series. The caller's starting
// values matter: 1e30 and -1e30 give the tight range of the data, while 0 and 0 keep zero inside
// it.
void range_of(const std::vector<float>& v, const std::vector<bool>& present, float& lo,
              float& hi) {
  for (std::size_t k = 0; k < v.size(); ++k) {
    if (!present[k]) continue;
    lo = std::min(lo, v[k]);
    hi = std::max(hi, v[k]);
  }
}

// A range with room around it; a flat or empty one becomes [v - 1, v + 1].
void padded(float& lo, float& hi) {
  // The bounds are still crossed when range_of found no value to replace the starting ones; the
  // axis then runs from 0 to 1.
  if (lo > hi) {
    lo = 0.0f;
    hi = 1.0f;
    return;
  }
  // A flat range would give the frame no height to divide by. A constant 5 gets an axis from 4 to
  // 6.
  if (hi - lo < 1e-3f) {
    lo -= 1.0f;
    hi += 1.0f;
    return;
  }
  // Six percent on either side: 0 to 10 becomes -0.6 to 10.6.
  const float pad = (hi - lo) * 0.06f;
  lo -= pad;
  hi += pad;
}

}  // namespace chart

using namespace chart;

std::string stat_text(float v, int decimals) {
  if (!has_value(v)) return "n/a";
  std::string s;
  put_decimals(s, v, decimals);
  return s;
}

// ---- time series ------------------------------------------------------------

void time_series_svg(std::string& out, const HourAxis& axis, const TidyVariable& v) {
  const std::size_t count = axis.hours.size();
  constexpr float kWidth = 960, kLeft = 62, kRight = 16;
  const float plot_width = kWidth - kLeft - kRight;
  // One slot per position of the axis, with missing values kept in place and masked by the flags,
  // so that an index means the same hour in each vector.
  std::vector<float> x(count), mobs(count), mprd(count), bias(count), rmse(count);
  std::vector<bool> has_pairs(count), has_bias(count), has_rmse(count);
  for (std::size_t k = 0; k < count; ++k) {
    // v.quantity is a pointer to a member of TidyPool; it picks the variable's statistics, which
    // lets one function draw any variable.
    const QuantityStats& q = (*axis.hours[k]).*v.quantity;
    x[k] = float(k);
    mobs[k] = q.mobs;
    mprd[k] = q.mprd;
    bias[k] = q.bias;
    rmse[k] = q.rmse;
    // Gaps where an hour has no pairs: the observed mean alone is not drawn.
    has_pairs[k] = q.n_pairs > 0 && has_value(q.mobs) && has_value(q.mprd);
    // Bias and RMSE have flags of their own, so one curve can break while the other goes on.
    has_bias[k] = q.n_pairs > 0 && has_value(q.bias);
    has_rmse[k] = q.n_pairs > 0 && has_value(q.rmse);
  }
  // A single position would make an axis of no width; ending it at 1 keeps the mapping to pixels
  // finite.
  const float xmax = count > 1 ? float(count - 1) : 1.0f;
  // Both panels share left edge, width and x range, so an hour lies at the same x in each; the
  // hover columns rely on this. The zero y ranges are filled in below, once the data has been
  // scanned.
  Frame top{kLeft, 40, plot_width, 160, 0, xmax, 0, 0};
  Frame low{kLeft, 232, plot_width, 104, 0, xmax, 0, 0};
  float lo = 1e30f, hi = -1e30f;
  range_of(mobs, has_pairs, lo, hi);
  range_of(mprd, has_pairs, lo, hi);
  padded(lo, hi);
  top.ymin = lo;
  top.ymax = hi;
  // Starting from zero instead of crossed bounds keeps the zero line within the lower panel, and
  // the padding then moves it off the frame's edge.
  lo = 0.0f;
  hi = 0.0f;
  range_of(bias, has_bias, lo, hi);
  range_of(rmse, has_rmse, lo, hi);
  padded(lo, hi);
  low.ymin = lo;
  low.ymax = hi;

  const std::string title = std::string(v.title) + " (" + v.unit + ")";
  open_svg(out, kWidth, 362, title + ": hourly means, bias and RMSE");
  text(out, kLeft, 14, title + ": mean observed and predicted, all stations, " + axis.each,
       "start", "title");
  y_axis(out, top, v.unit);
  y_axis(out, low, std::string("bias, RMSE (") + v.unit + ")");
  // Day lines and labels, thinned to about 16 on the axis.
  const std::size_t every = std::max<std::size_t>(1, (axis.day_starts.size() + 15) / 16);
  // The step is the number of days divided by 16, rounded up, so at most 16 are marked: 16 days
  // give a step of 1, 17 days a step of 2 and so 9 marks. The labels below use the same step,
  // which keeps each beside its line.
  for (const Frame* f : {&top, &low}) {
    for (std::size_t k = 0; k < axis.day_starts.size(); k += every) {
      const float xd = f->x(float(axis.day_starts[k]));
      line(out, xd, f->top, xd, f->bottom(), "#bbbbbb", " stroke-dasharray=\"2 3\"");
    }
  }
  if (low.ymin < 0 && low.ymax > 0) line(out, low.left, low.y(0), low.right(), low.y(0), "#777777");
  for (std::size_t k = 0; k < axis.day_starts.size(); k += every)
    text(out, low.x(float(axis.day_starts[k])) + 2, low.bottom() + 13, axis.day_labels[k],
         "start", "tick");
  // Hours 6, 12 and 18 of each day, while they leave room for the dates.
  if (axis.day_starts.size() <= 4) {
    for (std::size_t k = 0; k < count; ++k) {
      const int hour = axis.hour_of_day[k];
      // Hour 0 is passed over because the date label already stands there.
      if (hour == 0 || hour % 6 != 0) continue;
      std::string label;
      put_int(label, hour, 2, 2);
      text(out, low.x(x[k]), low.bottom() + 13, label, "middle", "tick");
    }
  }
  // The curves come after the grid and the day lines so that they are painted over them.
  series_path(out, top, x, mobs, has_pairs, kObsColour);
  series_path(out, top, x, mprd, has_pairs, kPrdColour);
  series_path(out, low, x, bias, has_bias, kBiasColour);
  series_path(out, low, x, rmse, has_rmse, kRmseColour);
  legend(out, kLeft + 4, top.top - 6, {{kObsColour, "observed"}, {kPrdColour, "predicted"}});
  legend(out, kLeft + 4, low.top - 6, {{kBiasColour, "bias"}, {kRmseColour, "RMSE"}});

  if (axis.hover && count > 0) {
    // An invisible column per hour, its title giving every value with its count.
    const float column = plot_width / float(count > 1 ? count - 1 : 1);
    // The columns come last to lie on top and receive the pointer. The fill is transparent and not
    // none, because an unfilled shape would not react inside its outline. For 24 hours a column is
    // 882 / 23, about 38 units wide, and centred on its hour, so the first and last reach half a
    // column beyond the frame.
    out.append("<g fill=\"transparent\">\n");
    for (std::size_t k = 0; k < count; ++k) {
      const QuantityStats& q = (*axis.hours[k]).*v.quantity;
      out.append("<rect");
      attr(out, "x", top.x(x[k]) - column / 2);
      attr(out, "y", top.top);
      attr(out, "width", column);
      // One column covers both panels and the gap between them, so the same title shows over
      // either curve.
      attr(out, "height", low.bottom() - top.top);
      out.append("><title>");
      put_html(out, axis.times[k]);
      // The observed mean is given with n_obs, the other values with n_pairs. An hour without
      // pairs is a gap in the curves but can still report its observed mean here.
      put_html(out, ": observed " + counted(q.mobs, v.unit, q.n_obs) + ", predicted " +
                        counted(q.mprd, v.unit, q.n_pairs) + ", bias " +
                        counted(q.bias, v.unit, q.n_pairs) + ", RMSE " +
                        counted(q.rmse, v.unit, q.n_pairs));
      out.append("</title></rect>\n");
    }
    out.append("</g>\n");
  }
  out.append("</svg>\n");
}

// ---- diurnal profile --------------------------------------------------------

void diurnal_svg(std::string& out, const Array1<TidyPool>& diurnal) {
  constexpr float kPanel = 236, kHeight = 230;
  // The panels follow the table of variables, and the width of the drawing grows with it.
  constexpr int kPanels = int(std::size(kTidyVariables));
  open_svg(out, kPanel * kPanels, kHeight, "Bias and RMSE by hour of the day");
  const int hours = diurnal.size();
  for (int p = 0; p < kPanels; ++p) {
    const TidyVariable& v = kTidyVariables[p];
    std::vector<float> x, bias, spread;
    std::vector<bool> has_bias, has_spread;
    // The pools are indexed from 1 while the axis and the vectors start at 0: slot 1 is hour 0 and
    // slot 24 is hour 23.
    for (int h = 1; h <= hours; ++h) {
      const QuantityStats& q = diurnal(h).*v.quantity;
      x.push_back(float(h - 1));
      bias.push_back(q.bias);
      // For direction the gross error takes the place of RMSE; spread_name below must follow the
      // same test so that legend and titles name the value drawn.
      spread.push_back(v.direction ? q.err : q.rmse);
      has_bias.push_back(q.n_pairs > 0 && has_value(q.bias));
      has_spread.push_back(q.n_pairs > 0 && has_value(spread.back()));
    }
    float lo = 0.0f, hi = 0.0f;
    range_of(bias, has_bias, lo, hi);
    range_of(spread, has_spread, lo, hi);
    padded(lo, hi);
    // Of a panel's 236 units, 50 on the left hold the axis labels and 12 on the right separate it
    // from the next.
    const float left = kPanel * float(p) + 50;
    Frame f{left, 34, kPanel - 62, 150, 0, 23, lo, hi};
    text(out, left, 14, std::string(v.title) + " (" + v.unit + ")", "start", "title");
    y_axis(out, f, v.unit);
    Ticks t;
    // Fixed ticks at quarter days, ending on the last hour; nice_ticks would give 0, 5, 10, 15 and
    // 20 for this range.
    t.at = {0, 6, 12, 18, 23};
    x_ticks(out, f, t);
    text(out, f.left + f.width / 2, f.bottom() + 27, "local hour", "middle", "axis");
    if (f.ymin < 0 && f.ymax > 0) line(out, f.left, f.y(0), f.right(), f.y(0), "#777777");
    const char* spread_name = v.direction ? "gross error" : "RMSE";
    series_path(out, f, x, bias, has_bias, kBiasColour);
    series_path(out, f, x, spread, has_spread, kRmseColour);
    legend(out, f.left + 2, f.top - 6, {{kBiasColour, "bias"}, {kRmseColour, spread_name}});
    for (int h = 1; h <= hours; ++h) {
      const QuantityStats& q = diurnal(h).*v.quantity;
      const std::size_t k = std::size_t(h - 1);
      // An hour gets a single dot whose title holds both values. It sits on the bias curve, or on
      // the spread curve when the bias is missing.
      if (!has_bias[k] && !has_spread[k]) continue;
      const float y = has_bias[k] ? bias[k] : spread[k];
      out.append("<circle r=\"3\" fill=\"");
      out.append(has_bias[k] ? kBiasColour : kRmseColour);
      out.push_back('"');
      attr(out, "cx", f.x(x[k]));
      attr(out, "cy", f.y(y));
      out.append("><title>");
      std::string hour_text;
      put_int(hour_text, h - 1, 2, 2);
      put_html(out, std::string(v.title) + ", hour " + hour_text + ": bias " +
                        counted(q.bias, v.unit, q.n_pairs) + ", " + spread_name + " " +
                        counted(spread[k], v.unit, q.n_pairs));
      out.append("</title></circle>\n");
    }
  }
  out.append("</svg>\n");
}

// ---- soccer plots -----------------------------------------------------------

void soccer_frame(std::string& out, const chart::Frame& f, const BenchmarkRow& bias_benchmark,
                  const BenchmarkRow& error_benchmark, const std::string& unit) {
  // Boxes: the simple terrain one solid, the complex terrain one dashed.
  struct Box {
    // References into the caller's benchmark rows, not copies; the array lives no longer than this
    // call.
    const std::optional<Criterion>& bias;
    const std::optional<Criterion>& error;
    const char* colour;
    const char* dash;
  } boxes[] = {{bias_benchmark.complex, error_benchmark.complex, kComplexColour, "6 3"},
               {bias_benchmark.simple, error_benchmark.simple, kSimpleColour, nullptr}};
  // The complex terrain box is drawn first, so the solid simple terrain box lies on top where they
  // overlap.
  for (const Box& b : boxes) {
    // A box needs both a width and a height, so a terrain class with just one of the two criteria
    // is not drawn.
    if (!b.bias || !b.error) continue;
    std::string style = " fill=\"none\" stroke-width=\"1.5\" stroke=\"";
    style.append(b.colour);
    style.push_back('"');
    if (b.dash) {
      style.append(" stroke-dasharray=\"");
      style.append(b.dash);
      style.push_back('"');
    }
    // Pixel y grows downwards, so the upper left corner is at minus the bias limit and the full
    // error limit. Limits of 0.5 and 2 give a box from -0.5 to 0.5 across and from 0 to 2 upwards.
    rect(out, f.x(-b.bias->limit), f.y(b.error->limit),
         f.x(b.bias->limit) - f.x(-b.bias->limit), f.y(0) - f.y(b.error->limit), style);
  }
  // The error axis has tick labels only; the bias axis has grid lines too.
  y_ticks(out, f, nice_ticks(f.ymin, f.ymax, 4), false);
  x_ticks(out, f, nice_ticks(f.xmin, f.xmax, 4));
  outline(out, f, StyleAt::start);
  line(out, f.x(0), f.top, f.x(0), f.bottom(), "#777777");
  text(out, f.left + f.width / 2, f.bottom() + 28, std::string("bias (") + unit + ")", "middle",
       "axis");
  y_title(out, f, 14, 0, std::string("gross error (") + unit + ")");
}

void soccer_svg(std::string& out, const char* title, const char* unit,
                const BenchmarkRow& bias_benchmark, const BenchmarkRow& error_benchmark,
                const std::vector<SoccerPoint>& days, const QuantityStats& period) {
  constexpr float kSize = 310;
  // The axes take in both benchmark boxes and every point.
  float bias_limit = 0.0f, error_limit = 0.0f;
  for (const std::optional<Criterion>& c : {bias_benchmark.simple, bias_benchmark.complex})
    if (c) bias_limit = std::max(bias_limit, c->limit);
  for (const std::optional<Criterion>& c : {error_benchmark.simple, error_benchmark.complex})
    if (c) error_limit = std::max(error_limit, c->limit);
  std::vector<std::array<float, 2>> points;
  // This test must match the one in the point lambda below: a mark drawn without being taken in
  // here could fall outside the axes, and a missing value taken in would distort them.
  auto take = [&](const QuantityStats& q) {
    if (q.n_pairs == 0 || !has_value(q.bias) || !has_value(q.err)) return;
    points.push_back({q.bias, q.err});
  };
  for (const SoccerPoint& p : days) take(*p.q);
  take(period);
  const SoccerReach reach = soccer_reach(bias_limit, error_limit, points);
  const float xr = reach.bias, yr = reach.error;
  // The bias axis is symmetric, which puts zero bias in the middle, and the error axis starts at 0
  // because a gross error is not negative.
  Frame f{54, 30, kSize - 70, kSize - 78, -xr, xr, 0, yr};
  open_svg(out, kSize, kSize, std::string(title) + ": bias against gross error");
  text(out, 8, 14, std::string(title) + " (" + unit + ")", "start", "title");
  soccer_frame(out, f, bias_benchmark, error_benchmark, unit);

  auto point = [&](const QuantityStats& q, const std::string& label, bool whole) {
    if (q.n_pairs == 0 || !has_value(q.bias) || !has_value(q.err)) return;
    const float cx = f.x(q.bias), cy = f.y(q.err);
    // The period is a 9 by 9 square turned by 45 degrees about its centre, which makes a diamond;
    // the offset of 4.5 centres it on the point.
    if (whole) {
      out.append("<rect fill=\"#000000\" width=\"9\" height=\"9\"");
      attr(out, "x", cx - 4.5f);
      attr(out, "y", cy - 4.5f);
      out.append(" transform=\"rotate(45 ");
      put_num(out, cx);
      out.push_back(' ');
      put_num(out, cy);
      out.append(")\">");
    } else {
      out.append("<circle r=\"4\" fill=\"#d95f02\" fill-opacity=\"0.75\" stroke=\"#7f3800\"");
      attr(out, "cx", cx);
      attr(out, "cy", cy);
      out.push_back('>');
    }
    out.append("<title>");
    put_html(out, label + ": bias " + counted(q.bias, unit, q.n_pairs) + ", gross error " +
                      counted(q.err, unit, q.n_pairs));
    // The closing tag has to match the element opened above, a rect for the period and a circle
    // for a day.
    out.append(whole ? "</title></rect>\n" : "</title></circle>\n");
  };
  // The period first: the days it sums up stay visible on top of it.
  point(period, "Whole period", true);
  for (const SoccerPoint& p : days) point(*p.q, p.label, false);
  // The period's diamond named on the plot, on the side with room.
  if (period.n_pairs > 0 && has_value(period.bias) && has_value(period.err)) {
    // A bias of zero or less lies in the left half of the plot, so the name runs to the right of
    // the diamond; a positive one has it on the left.
    const bool right = period.bias <= 0.0f;
    text(out, f.x(period.bias) + (right ? 8.0f : -8.0f), f.y(period.err) - 6, "period",
         right ? "start" : "end", "label");
  }
  out.append("</svg>\n");
}

// ---- station map ------------------------------------------------------------

void station_map_svg(std::string& out, const char* title, const char* unit,
                     const std::vector<MapStation>& stations, float fixed_limit,
                     const MapGrid* grid) {
  constexpr float kWidth = 440, kHeight = 330;
  float lat_lo = 1e30f, lat_hi = -1e30f, lon_lo = 1e30f, lon_hi = -1e30f, limit = 0.0f;
  for (const MapStation& s : stations) {
    // With a grid the lat and lon names below hold kilometres in the grid's plane, not degrees.
    const float sy = grid ? s.y : s.lat, sx = grid ? s.x : s.lon;
    lat_lo = std::min(lat_lo, sy);
    lat_hi = std::max(lat_hi, sy);
    lon_lo = std::min(lon_lo, sx);
    lon_hi = std::max(lon_hi, sx);
    // A station without pairs still widens the map but has no say in the colour scale.
    if (s.q->n_pairs > 0 && has_value(s.q->bias)) limit = std::max(limit, std::fabs(s.q->bias));
  }
  // The extent takes in the whole outline as well as stations that lie outside it.
  if (grid) {
    lat_lo = std::min(lat_lo, grid->y0);
    lat_hi = std::max(lat_hi, grid->y1);
    lon_lo = std::min(lon_lo, grid->x0);
    lon_hi = std::max(lon_hi, grid->x1);
  }
  // With no bias at all, or only zeros, the scale would be 0 and the colour formula would divide
  // by it.
  if (limit <= 0.0f) limit = 1.0f;
  if (fixed_limit > 0.0f) limit = fixed_limit;
  // Padding also gives a lone station a span of two units in both directions, so the scale below
  // doesn't divide by zero.
  padded(lat_lo, lat_hi);
  padded(lon_lo, lon_hi);
  // Degrees of longitude shrink with the cosine of the latitude; keep the
  // map's shape true inside the panel. The grid's plane is true as it is.
  const float cos_lat =
      grid ? 1.0f : std::max(0.05f, std::cos((lat_lo + lat_hi) / 2 * 0.0174532925f));
  const float plot_w = kWidth - 70, plot_h = kHeight - 96;
  const float span_x = (lon_hi - lon_lo) * cos_lat, span_y = lat_hi - lat_lo;
  // One scale serves both directions and the tighter one decides. For padded ranges of 4 degrees
  // each about 60 north, the spans are 2 and 4, the scale is min(370 / 2, 234 / 4) = 58.5 and the
  // map measures 117 by 234.
  const float scale = std::min(plot_w / span_x, plot_h / span_y);
  const float left = 50 + (plot_w - span_x * scale) / 2, top = 30 + (plot_h - span_y * scale) / 2;
  // The cosine is already in the frame's width, so f.x takes plain longitudes.
  Frame f{left, top, span_x * scale, span_y * scale, lon_lo, lon_hi, lat_lo, lat_hi};

  open_svg(out, kWidth, kHeight, std::string(title) + " bias by station");
  text(out, 8, 14, std::string(title) + ": period bias by station (" + unit + ")", "start",
       "title");
  rect(out, f.left, f.top, f.width, f.height, " fill=\"#fcfcfc\" stroke=\"#999999\"");
  const std::string mark = grid ? " km" : "\xC2\xB0";
  text(out, f.left, f.bottom() + 13, num(lon_lo, grid ? 0 : 2) + mark, "start", "tick");
  text(out, f.right(), f.bottom() + 13, num(lon_hi, grid ? 0 : 2) + mark, "end", "tick");
  text(out, f.left - 4, f.bottom(), num(lat_lo, grid ? 0 : 2) + mark, "end", "tick");
  text(out, f.left - 4, f.top + 8, num(lat_hi, grid ? 0 : 2) + mark, "end", "tick");
  if (grid) {
    // The northern edge y1 has the smaller pixel y, so the rectangle starts there and the height
    // is taken from y0 to y1.
    rect(out, f.x(grid->x0), f.y(grid->y1), f.x(grid->x1) - f.x(grid->x0),
         f.y(grid->y0) - f.y(grid->y1),
         " fill=\"none\" stroke=\"#555555\" stroke-width=\"1.2\" stroke-dasharray=\"5 3\"");
    text(out, f.x(grid->x0) + 3, f.y(grid->y1) + 11, "model grid", "start", "label");
  }
  // Beyond 40 stations the names would crowd the map; they stay available in the titles.
  const bool labels = stations.size() <= 40;
  for (const MapStation& s : stations) {
    const float cx = f.x(grid ? s.x : s.lon), cy = f.y(grid ? s.y : s.lat);
    const bool has = s.q->n_pairs > 0 && has_value(s.q->bias);
    out.append("<circle r=\"6\"");
    attr(out, "cx", cx);
    attr(out, "cy", cy);
    if (has) {
      // Maps -limit to +limit onto the bins. With a limit of 2, a bias of 1 lies at (0.5 + 1) / 2
      // = 0.75 of the way through the colours. A bias equal to the limit would land one past the
      // last bin, and one beyond a fixed limit further still, so the clamp puts both in the end
      // colour.
      int bin = static_cast<int>(std::floor((s.q->bias / limit + 1.0f) / 2.0f * kDivergingCount));
      bin = std::clamp(bin, 0, kDivergingCount - 1);
      out.append(" stroke=\"#333333\" fill=\"");
      out.append(kDiverging[bin]);
      out.push_back('"');
    } else {
      out.append(" stroke=\"#999999\" fill=\"none\" stroke-dasharray=\"2 2\"");
    }
    out.append("><title>");
    put_html(out, s.name + ": bias " + counted(s.q->bias, unit, s.q->n_pairs));
    out.append("</title></circle>\n");
    if (labels) text(out, cx + 8, cy + 3, s.name, "start", "label");
  }
  // The colour key: equal bins from -limit to +limit.
  const float key_left = 50, key_top = kHeight - 40, key_w = (kWidth - 100) / kDivergingCount;
  // The key walks the same colour table in the same order as the circles, so a change to the table
  // shows in both.
  for (int b = 0; b < kDivergingCount; ++b) {
    out.append("<rect height=\"10\" stroke=\"#999999\" fill=\"");
    out.append(kDiverging[b]);
    out.push_back('"');
    attr(out, "x", key_left + key_w * float(b));
    attr(out, "y", key_top);
    attr(out, "width", key_w);
    out.append("/>\n");
  }
  // A fixed scale's ends take in everything beyond them.
  const bool fixed = fixed_limit > 0.0f;
  text(out, key_left, key_top + 24, (fixed ? "\xE2\x89\xA4 " : "") + num(-limit, 2), "middle",
       "tick");
  text(out, key_left + key_w * kDivergingCount / 2, key_top + 24, "0", "middle", "tick");
  text(out, key_left + key_w * kDivergingCount, key_top + 24,
       (fixed ? "\xE2\x89\xA5 +" : "+") + num(limit, 2), "middle", "tick");
  text(out, key_left + key_w * kDivergingCount + 8, key_top + 9, unit, "start", "tick");
  out.append("</svg>\n");
}

}  // namespace vz
