/*
 * Reduces paired observations and predictions to scatter data, spreads and wind roses, and draws
 * these as SVG. One visitor defines what counts as a pair, and scatter_data runs it twice: first
 * for the range and means, then for the points or cells and the correlation. The roses are filled
 * one wind at a time, with calms kept apart from the sectors, and drawn as two roses on one scale.
 * The resulting spreads also feed a Taylor diagram with one mark per variable. The drawing
 * functions work from the reduced data alone and don't read the store.
 */
#include "reports/pair_charts.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/format.h"
#include "core/missing.h"
#include "core/tidy_text.h"
#include "reports/chart_parts.h"
#include "reports/compare_charts.h"
#include "reports/page_charts.h"
#include "reports/svg.h"
#include "reports/tidy_csv.h"
#include "stats/kernels.h"

namespace vz {

using namespace svg;
using namespace chart;

// Boxes get a quarter more room and points eight percent, and the larger need wins. With a bias
// limit of 0.5 the reach is 0.625; a point at -0.8 raises it to 0.864. Points have to be free of
// missing values, which soccer_svg filters out before the call.
SoccerReach soccer_reach(float bias_limit, float error_limit,
                         const std::vector<std::array<float, 2>>& points) {
  SoccerReach r{bias_limit * 1.25f, error_limit * 1.25f};
  for (const std::array<float, 2>& p : points) {
    r.bias = std::max(r.bias, std::fabs(p[0]) * 1.08f);
    r.error = std::max(r.error, p[1] * 1.08f);
  }
  return r;
}

namespace {

// The paired array whose pairs CSV column is `column`, or -1.
int paired_index(const std::string& column) {
  // The index found here is used on the paired arrays too, so the column table and the arrays must
  // keep the same order.
  for (std::size_t k = 0; k < kPairedArrays; ++k)
    if (column == kPairsValueColumns[k]) return int(k);
  return -1;
}

// Each extent is widened before multiplying, so the product is formed in size_t.
std::size_t cells_of(const Array3<float>& a) {
  return std::size_t(a.size1()) * std::size_t(a.size2()) * std::size_t(a.size3());
}

// Calls f(observed, predicted) for every station-hour of the store with both
// values of variable v, in the store's order.
template <class F>
void visit_pairs(const StatFields& st, const TidyVariable& v, F&& f) {
  // Direction yields no pairs, so its scatter data stays without points and its spread without
  // values.
  if (v.direction) return;
  const PairedSet<const Array3<float>*> arrays = paired_arrays(st);
  // The length of the first array serves for all the arrays read below, which therefore need the
  // same shape.
  const std::size_t n = cells_of(*arrays[0]);
  // Speed is worked out from the wind components, so a pair needs all four of them; one missing
  // component drops the station-hour for both sides.
  if (v.quantity == &TidyPool::s) {
    const float *uo = arrays[kUobs]->data(), *vo = arrays[kVobs]->data(),
                *up = arrays[kUprd]->data(), *vp = arrays[kVprd]->data();
    // The speed as uv2spdr gives it, without the direction it works out too.
    for (std::size_t k = 0; k < n; ++k)
      if (uo[k] != kMissing && vo[k] != kMissing && up[k] != kMissing && vp[k] != kMissing)
        f(std::sqrt(vo[k] * vo[k] + uo[k] * uo[k]), std::sqrt(vp[k] * vp[k] + up[k] * up[k]));
    return;
  }
  if (v.quantity == &TidyPool::m) {
    // Checked before the mixing ratio arrays are read, since a store may come without them.
    if (!st.has_mixing_ratio()) return;
    const float *obs = st.wobs.data(), *prd = st.wprd.data();
    for (std::size_t k = 0; k < n; ++k)
      if (obs[k] != kMissing && prd[k] != kMissing) f(obs[k], prd[k]);
    return;
  }
  // The remaining variables are found by column name; one without both an obs_ and a prd_ column
  // gives no pairs.
  const int o = paired_index(std::string("obs_") + v.name);
  const int p = paired_index(std::string("prd_") + v.name);
  if (o < 0 || p < 0) return;
  const float *obs = arrays[std::size_t(o)]->data(), *prd = arrays[std::size_t(p)]->data();
  for (std::size_t k = 0; k < n; ++k)
    if (obs[k] != kMissing && prd[k] != kMissing) f(obs[k], prd[k]);
}

}  // namespace

// Two passes over the same pairs: the number of pairs decides between points and cells, the cells
// need the final range, and the sums of squares need the means. The store must not change in
// between.
ScatterData scatter_data(const StatFields& st, const TidyVariable& v) {
  ScatterData d;
  double so = 0.0, sp = 0.0;
  visit_pairs(st, v, [&](float o, float p) {
    ++d.pairs;
    so += o;
    sp += p;
    d.lo = std::min({d.lo, o, p});
    d.hi = std::max({d.hi, o, p});
  });
  // Besides the margin for the plot, this keeps the range from being flat, so the cell step below
  // isn't zero.
  padded(d.lo, d.hi);
  const bool grid = d.pairs > int64_t(kScatterPointsAtMost);
  if (grid)
    d.counts.assign(std::size_t(kDensityCells * kDensityCells), 0);
  else
    d.points.reserve(std::size_t(d.pairs));
  const double mo = d.pairs > 0 ? so / double(d.pairs) : 0.0;
  const double mp = d.pairs > 0 ? sp / double(d.pairs) : 0.0;
  const float step = (d.hi - d.lo) / kDensityCells;
  double oo = 0.0, pp = 0.0, op = 0.0;
  visit_pairs(st, v, [&](float o, float p) {
    const double a = o - mo, b = p - mp;
    oo += a * a;
    pp += b * b;
    op += a * b;
    if (!grid) {
      d.points.push_back({o, p});
      return;
    }
    // i counts cells along the observed axis and j along the predicted one, stored row by row as j
    // * kDensityCells + i; scatter_svg reads them back the same way. The clamp catches a value
    // that rounding puts just outside the grid.
    const int i = std::clamp(int((o - d.lo) / step), 0, kDensityCells - 1);
    const int j = std::clamp(int((p - d.lo) / step), 0, kDensityCells - 1);
    ++d.counts[std::size_t(j * kDensityCells + i)];
  });
  VariableSpread& r = d.spread;
  r.pairs = d.pairs;
  // One pair has no spread. The points or counts are returned all the same, with the spread's
  // remaining fields at their defaults.
  if (r.pairs < 2) return d;
  // Divided by the number of pairs, not by one less.
  r.sd_obs = std::sqrt(oo / double(r.pairs));
  r.sd_prd = std::sqrt(pp / double(r.pairs));
  // If either side is constant the correlation would be zero over zero, so its default is left in
  // place.
  if (oo > 0.0 && pp > 0.0) r.correlation = op / std::sqrt(oo * pp);
  return d;
}

// ---- wind roses -------------------------------------------------------------

int rose_sector(float direction) {
  // Sectors are centred on their direction, so half a sector is added before dividing. If there
  // were 16, each 22.5 degrees wide, 350 would give 361.25 / 22.5, floored to 16, which wraps to
  // sector 0 together with 5 degrees.
  const double sector = 360.0 / kRoseSectors;
  int s = int(std::floor((double(direction) + sector / 2) / sector));
  s %= kRoseSectors;
  // The remainder keeps the sign of a negative direction, so it is moved back into range: with 16
  // sectors, -90 gives -4 and then 12, the same as 270.
  return s < 0 ? s + kRoseSectors : s;
}

int rose_class(float speed) {
  // Each entry of kRoseClassFrom is the lower bound of its class, in rising order. A speed equal
  // to a bound belongs to the class that starts there, and the last class has no upper end.
  int c = 0;
  while (c + 1 < kRoseClasses && speed >= kRoseClassFrom[c + 1]) ++c;
  return c;
}

void add_wind(WindRose& rose, float u, float v) {
  float speed, direction;
  uv2spdr(u, v, speed, direction);
  // A missing wind leaves the rose untouched, so it doesn't dilute the percentages.
  if (speed == kMissing) return;
  ++rose.total;
  // A still wind has no direction (uv2spdr gives none): a calm.
  if (speed < kRoseClassFrom[0] || direction == kMissing) {
    // A calm counts in the total but in no sector, so the sector shares and the calm share
    // together make 100 percent.
    ++rose.calms;
    return;
  }
  ++rose.counts[std::size_t(rose_sector(direction))][std::size_t(rose_class(speed))];
}

WindRose wind_rose(const std::vector<float>& u, const std::vector<float>& v) {
  WindRose rose;
  // If the lengths differ, the components beyond the shorter vector are ignored.
  const std::size_t n = std::min(u.size(), v.size());
  for (std::size_t k = 0; k < n; ++k) add_wind(rose, u[k], v[k]);
  return rose;
}

PairedRoses paired_wind_roses(const StatFields& st) {
  PairedRoses roses;
  const PairedSet<const Array3<float>*> a = paired_arrays(st);
  const float *uo = a[kUobs]->data(), *vo = a[kVobs]->data(), *up = a[kUprd]->data(),
              *vp = a[kVprd]->data();
  const std::size_t n = cells_of(*a[kUobs]);
  for (std::size_t k = 0; k < n; ++k) {
    // An hour enters both roses or neither, so a difference between them comes from the winds and
    // not from the choice of hours.
    if (uo[k] == kMissing || vo[k] == kMissing || up[k] == kMissing || vp[k] == kMissing)
      continue;
    add_wind(roses.observed, uo[k], vo[k]);
    add_wind(roses.predicted, up[k], vp[k]);
  }
  return roses;
}

namespace {

// Light to dark with the speed.
constexpr const char* kRoseColours[kRoseClasses] = {"#c6dbef", "#9ecae1", "#6baed6", "#3182bd",
                                                    "#08519c"};

// The share is taken of all counted winds, calms included, and is 0 for an empty rose.
double sector_share(const WindRose& r, int sector) {
  int64_t n = 0;
  for (int64_t c : r.counts[std::size_t(sector)]) n += c;
  return r.total > 0 ? 100.0 * double(n) / double(r.total) : 0.0;
}

// reach is the percentage at the outer rim. The caller passes the same one for both roses, so
// equal lengths mean equal shares.
void rose_svg_part(std::string& out, float cx, float cy, float radius, double reach,
                   const WindRose& r, const char* title) {
  const double pi = std::acos(-1.0);
  text(out, cx, cy - radius - 16, title, "middle", "axis");
  // Rings of equal percent, labelled on the north-east diagonal.
  const Ticks rings = nice_ticks(0.0f, float(reach), 3);
  for (float p : rings.at) {
    if (p <= 0.0f) continue;
    out.append("<circle fill=\"none\" stroke=\"#dddddd\"");
    attr(out, "cx", cx);
    attr(out, "cy", cy);
    attr(out, "r", float(p / reach) * radius);
    out.append("/>\n");
    // 0.7071 is the sine and cosine of 45 degrees: it puts the label where the ring crosses the
    // diagonal.
    const float at = float(p / reach) * radius * 0.7071f;
    text(out, cx + at + 2, cy - at, num(p, rings.decimals) + " %", "start", "tick");
  }
  line(out, cx - radius, cy, cx + radius, cy, "#dddddd");
  line(out, cx, cy - radius, cx, cy + radius, "#dddddd");
  text(out, cx, cy - radius - 2, "N", "middle", "tick");
  text(out, cx + radius + 3, cy + 3, "E", "start", "tick");
  text(out, cx, cy + radius + 11, "S", "middle", "tick");
  text(out, cx - radius - 3, cy + 3, "W", "end", "tick");
  // Half a sector is pi / kRoseSectors; taking 85 percent of it leaves a gap between neighbouring
  // wedges.
  const double half = pi / kRoseSectors * 0.85;
  for (int s = 0; s < kRoseSectors; ++s) {
    // The speed classes are stacked outwards from the centre: shares of 4 and 6 percent give
    // wedges from 0 to 4 and from 4 to 10.
    double inner = 0.0;
    const double centre = 2 * pi * s / kRoseSectors;
    for (int c = 0; c < kRoseClasses; ++c) {
      const int64_t n = r.counts[std::size_t(s)][std::size_t(c)];
      // Skipping empty classes also protects the division below, since a nonzero count implies a
      // nonzero total.
      if (n == 0) continue;
      const double outer = inner + 100.0 * double(n) / double(r.total);
      // A wedge from `inner` to `outer` percent; angles clockwise from north.
      std::string d;
      // Sine for x and minus cosine for y put angle 0 at the top and let it grow clockwise, as
      // pixel y grows downwards. The radius, not the area, is proportional to the percentage.
      const auto point = [&](double percent, double angle) {
        const float rr = float(percent / reach) * radius;
        put_num(d, cx + rr * float(std::sin(angle)));
        d.push_back(' ');
        put_num(d, cy - rr * float(std::cos(angle)));
      };
      d.push_back('M');
      point(inner, centre - half);
      d.push_back('L');
      point(outer, centre - half);
      d.push_back('L');
      point(outer, centre + half);
      d.push_back('L');
      point(inner, centre + half);
      d.push_back('Z');
      out.append("<path stroke=\"#ffffff\" stroke-width=\"0.5\" fill=\"");
      out.append(kRoseColours[c]);
      out.append("\" d=\"");
      out.append(d);
      out.append("\"><title>");
      std::string t = std::string(title) + ", from ";
      put_decimals(t, float(360.0 / kRoseSectors * s), 1);
      t.append(" deg, ");
      t.append(c + 1 < kRoseClasses ? "" : "at least ");
      put_shortest(t, kRoseClassFrom[c]);
      if (c + 1 < kRoseClasses) {
        t.append(" to ");
        put_shortest(t, kRoseClassFrom[c + 1]);
      }
      t.append(" m/s: ");
      t.append(int_text(n));
      t.append(" hours");
      put_html(out, t);
      out.append("</title></path>\n");
      inner = outer;
    }
  }
  std::string calm = "calm (below ";
  put_shortest(calm, kRoseClassFrom[0]);
  calm.append(" m/s): ");
  put_decimals(calm, r.total > 0 ? float(100.0 * double(r.calms) / double(r.total)) : 0.0f, 1);
  calm.append(" %, n=");
  calm.append(int_text(r.total));
  text(out, cx, cy + radius + 26, calm, "middle", "tick");
}

}  // namespace

void wind_roses_svg(std::string& out, const WindRose& observed, const WindRose& predicted) {
  constexpr float kWidth = 640, kHeight = 372, kRadius = 120;
  // Starts at 1 percent so that two empty roses still have a scale to divide by.
  double reach = 1.0;
  for (const WindRose* r : {&observed, &predicted})
    for (int s = 0; s < kRoseSectors; ++s) reach = std::max(reach, sector_share(*r, s));
  // Leaves a little room between the longest petal and the rim.
  reach *= 1.05;
  open_svg(out, kWidth, kHeight, "Wind roses of the observed and the predicted winds");
  text(out, 8, 14, "Wind roses of the observed and the predicted winds, every paired hour", "start", "title");
  rose_svg_part(out, 160, 186, kRadius, reach, observed, "observed");
  rose_svg_part(out, 480, 186, kRadius, reach, predicted, "predicted");
  float x = 40;
  for (int c = 0; c < kRoseClasses; ++c) {
    std::string name;
    put_shortest(name, kRoseClassFrom[c]);
    if (c + 1 < kRoseClasses) {
      name.push_back('-');
      put_shortest(name, kRoseClassFrom[c + 1]);
    } else {
      name.push_back('+');
    }
    name.append(" m/s");
    rect(out, x, kHeight - 16, 12, 10, std::string(" fill=\"") + kRoseColours[c] + "\"");
    text(out, x + 16, kHeight - 7, name, "start", "legend");
    x += 22 + 7.0f * float(name.size());
  }
  out.append("</svg>\n");
}

// ---- scatter ----------------------------------------------------------------

void scatter_svg(std::string& out, const TidyVariable& v, const ScatterData& data) {
  constexpr float kSize = 310;
  const float lo = data.lo, hi = data.hi;
  // One range for both axes: the 1:1 line is the diagonal.
  Frame f{54, 30, kSize - 70, kSize - 78, lo, hi, lo, hi};
  const std::string title = std::string(v.title) + " (" + v.unit + ")";
  open_svg(out, kSize, kSize, title + ": predicted against observed");
  text(out, 8, 14, title, "start", "title");
  const Ticks t = nice_ticks(lo, hi, 4);
  y_ticks(out, f, t, true);
  x_ticks(out, f, t);
  // scatter_data fills either the counts or the points, so a nonempty count grid decides how the
  // pairs are drawn.
  const bool density = !data.counts.empty();
  if (density) {
    // Cells shaded by the logarithm of their count.
    const int64_t most = *std::max_element(data.counts.begin(), data.counts.end());
    const float w = f.width / kDensityCells, h = f.height / kDensityCells;
    for (int j = 0; j < kDensityCells; ++j)
      for (int i = 0; i < kDensityCells; ++i) {
        const int64_t c = data.counts[std::size_t(j * kDensityCells + i)];
        if (c == 0) continue;
        // With a fullest cell of 1000, a cell of 10 has shade 1/3 and opacity 0.41, and a single
        // pair still shows at 0.12. When no cell holds more than one pair the logarithm would be
        // 0, so the shade is set to full.
        const float shade = most > 1 ? float(std::log(double(c)) / std::log(double(most))) : 1.0f;
        out.append("<rect fill=\"#08519c\"");
        attr(out, "fill-opacity", 0.12f + 0.88f * shade, 2);
        attr(out, "x", f.left + w * float(i));
        // Row 0 lies at the bottom, and a rectangle is placed by its upper edge, hence j + 1.
        attr(out, "y", f.bottom() - h * float(j + 1));
        // The slight overlap hides the thin seams that can show between adjoining cells.
        attr(out, "width", w + 0.1f);
        attr(out, "height", h + 0.1f);
        out.append("><title>");
        put_html(out, int_text(c) + " pairs");
        out.append("</title></rect>\n");
      }
  } else {
    for (const std::array<float, 2>& p : data.points) {
      out.append("<circle r=\"1.6\" fill=\"#08519c\" fill-opacity=\"0.45\"");
      attr(out, "cx", f.x(p[0]));
      attr(out, "cy", f.y(p[1]));
      out.append("/>\n");
    }
  }
  // Drawn after the marks so that the diagonal stays visible across a dense cloud.
  line(out, f.left, f.bottom(), f.right(), f.top, "#777777", " stroke-dasharray=\"4 3\"");
  outline(out, f, StyleAt::end);
  text(out, f.left + f.width / 2, f.bottom() + 28, std::string("observed (") + v.unit + ")",
       "middle", "axis");
  y_title(out, f, 14, 0, std::string("predicted (") + v.unit + ")");
  text(out, f.right(), f.top - 6,
       int_text(data.pairs) + (density ? " pairs, shaded by count" : " pairs"), "end", "tick");
  out.append("</svg>\n");
}

// ---- Taylor diagram ---------------------------------------------------------

void variables_taylor_svg(std::string& out, const std::vector<VariableSpread>& spreads) {
  std::vector<TaylorMark> marks;
  std::size_t colour = 0;
  // spreads runs parallel to kTidyVariables, with a slot for direction too even though it is
  // skipped; a shorter vector simply ends the loop early.
  for (std::size_t k = 0; k < std::size(kTidyVariables) && k < spreads.size(); ++k) {
    const TidyVariable& v = kTidyVariables[k];
    if (v.direction) continue;
    // Each variable keeps its colour whether or not the others have a mark.
    const char* c = label_colour(colour++);
    const VariableSpread& r = spreads[k];
    // A ratio needs a positive deviation below the line, and without spread on both sides
    // scatter_data sets no correlation. The negated comparisons also turn away NaN.
    if (r.pairs < 2 || !(r.sd_obs > 0.0) || !(r.sd_prd > 0.0)) continue;
    // The ratio makes variables of different units comparable: a predicted deviation of 2.4
    // against an observed 2.0 is marked at 1.2.
    marks.push_back({v.title, c, r.sd_prd / r.sd_obs, r.correlation, r.pairs});
  }
  taylor_svg(out, "The variables", marks);
}

}  // namespace vz
