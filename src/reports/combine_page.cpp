/*
 * Builds the whole comparison page in one string and passes it to the sink in a single write at
 * the end. The sections are appended in page order, and nearly all of them loop over the labels by
 * one index k, which picks the run, the block of statistics and the colour together; runs and
 * labels therefore have to be in the same order. The two small lambdas shown and own choose
 * between the common sample and a label's own pairs. For the charts, values are first laid out on
 * an axis shared by the labels, with kMissing where a label has nothing, and then handed to the
 * SVG functions. A label without groups stays in the tables and legends with blanks, zeros or
 * missing values, or is skipped where a row would hold nothing.
 */
#include "reports/combine_page.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>

#include "core/format.h"
#include "core/missing.h"
#include "core/tidy_text.h"
#include "reports/benchmarks.h"
#include "reports/compare_charts.h"
#include "reports/page_charts.h"
#include "reports/svg.h"
#include "reports/tidy_groups.h"

namespace vz {

namespace {

// The class names are a contract with the code below: in, part, out and none are the words
// verdict_class returns, and n is the small second line counted_cell puts under a value. Renaming
// one here means renaming it there.
constexpr std::string_view kStyle = R"(<style>
body { font-family: "DejaVu Sans", Helvetica, Arial, sans-serif; font-size: 14px; color: #222;
       max-width: 1000px; margin: 1.5em auto; padding: 0 1em; }
h1 { font-size: 1.6em; margin-bottom: 0.2em; }
h2 { font-size: 1.25em; margin-top: 1.8em; border-bottom: 1px solid #ccc; padding-bottom: 0.2em; }
table { border-collapse: collapse; margin: 0.6em 0; }
th, td { border: 1px solid #ccc; padding: 2px 6px; text-align: right; vertical-align: top; }
th { background: #f2f2f2; font-weight: 600; }
td.l, th.l { text-align: left; }
.n { display: block; font-size: 0.78em; color: #666; }
.in { background: #e3f3e6; }
.part { background: #fff3d1; }
.out { background: #fbe1e1; }
.none { color: #888; }
.swatch { display: inline-block; width: 0.9em; height: 0.9em; margin-right: 0.4em;
          vertical-align: -0.1em; }
table.wide { font-size: 12px; }
.scroll { overflow-x: auto; }
.small { font-size: 0.88em; color: #444; }
svg { display: block; margin: 0.6em 0; max-width: 100%; }
svg text { font-family: "DejaVu Sans", Helvetica, Arial, sans-serif; fill: #222; }
svg .title { font-size: 13px; font-weight: 600; }
svg .tick, svg .label { font-size: 10px; fill: #444; }
svg .axis, svg .legend { font-size: 11px; }
.row { display: flex; flex-wrap: wrap; gap: 1em; }
@media print {
  body { max-width: none; margin: 0; font-size: 11px; }
  h2 { break-after: avoid; }
  svg, table { break-inside: avoid; }
}
</style>
)";

void html(std::string& out, std::string_view text) { put_html(out, text); }

// A label's name with its colour.
void put_label(std::string& out, const std::string& label, std::size_t k) {
  out.append("<span class=\"swatch\" style=\"background:");
  // The charts colour their lines and marks by the same index, so k has to be the label's position
  // among the runs for the swatch to agree with them.
  out.append(label_colour(k));
  out.append("\"></span>");
  html(out, label);
}

// Relies on the first group of a label being its whole period. It is null for a label without
// groups, and callers turn that into an empty cell, a count of 0, kMissing or a skipped row.
const CombinedGroup* period_of(const CombinedLabel& l) {
  return l.groups.empty() ? nullptr : &l.groups[0];
}

// Within both benchmarks present, some, none; no colour without a value.
const char* verdict_class(const BenchmarkRow& row, float v) {
  // Counts just the criteria the row has. Simple terrain missed and complex terrain met gives
  // judged 2, within 1 and so "part"; a row with one criterion can give "in" or "out" but not
  // "part".
  int judged = 0, within = 0;
  for (const std::optional<Criterion>& c : {row.simple, row.complex}) {
    if (!c) continue;
    const Verdict verdict = judge(*c, v);
    if (verdict == Verdict::no_value) return "none";
    ++judged;
    if (verdict == Verdict::within) ++within;
  }
  // Without this test a row with no criteria would compare 0 with 0 below and come out as "in".
  if (judged == 0) return "none";
  return within == judged ? "in" : within == 0 ? "out" : "part";
}

const char* verdict_words(const char* css) {
  // The view makes the comparisons below go by content; comparing the plain pointers would compare
  // addresses.
  const std::string_view c = css;
  return c == "in" ? "&#10003; within both" : c == "part" ? "within one" : c == "out"
                                                                  ? "&#10007; outside"
                                                                  : "no value";
}

// The bootstrap interval of metric m of variable v in a group's intervals,
// or null (as under the run page's period statistics).
const Interval* interval_of(const CombinedGroup& g, const TidyMetric& m, const TidyVariable& v) {
  // Two things can be absent here: the group may carry no intervals, and intervals_of may have
  // none for this variable. Both end as null, which counted_cell takes as no interval line.
  const QuantityIntervals* qi = g.intervals ? intervals_of(*g.intervals, v) : nullptr;
  if (qi == nullptr) return nullptr;
  for (const TidyInterval& c : kTidyIntervals)
    if (std::string_view(c.name) == m.name && (c.for_direction || !v.direction)) {
      // The table entry is matched by the metric's name and holds a member pointer to the
      // interval. For a direction variable an entry counts only if it is marked for_direction. The
      // first match decides: if either end is missing the result is null, as half an interval
      // can't be shown.
      const Interval& i = qi->*c.interval;
      return has_value(i.low) && has_value(i.high) ? &i : nullptr;
    }
  return nullptr;
}

// Stacks up to three lines in a cell: the value, its interval if there is one, and the count. The
// count is printed even when the value is missing, so a reader can see whether pairs were there. A
// null css gives a cell without a class.
void counted_cell(std::string& out, float v, int decimals, int32_t n, const char* css = nullptr,
                  const Interval* interval = nullptr) {
  out.append(css ? std::string("<td class=\"") + css + "\">" : std::string("<td>"));
  out.append(stat_text(v, decimals));
  if (interval != nullptr) {
    // An interval is narrow beside its value: one digit more shows its width.
    out.append("<span class=\"n\">");
    out.append(stat_text(interval->low, decimals + 1));
    out.append(" to ");
    out.append(stat_text(interval->high, decimals + 1));
    out.append("</span>");
  }
  out.append("<span class=\"n\">n=");
  out.append(int_text(n));
  out.append("</span></td>");
}

// The positions of a time axis: every hour or day with rows in any label.
struct TimeAxis {
  // In daily mode these are the hours at which the days begin, so both modes use the same unit.
  std::vector<int64_t> at;  // first hours, ascending
  // Parallel to at: names[i] describes at[i].
  std::vector<std::string> names;
  // Indexes into at and names, not hours; tick_text[i] belongs to ticks[i].
  std::vector<int> ticks;
  std::vector<std::string> tick_text;
};

}  // namespace

void write_combine_page(const std::vector<PairsRun>& runs,
                        const std::vector<CombinedLabel>& labels, const CombineChoices& choices,
                        TextSink& sink) {
  // Counts runs, not blocks: with two or more runs, labels holds twice as many entries as there
  // are labels.
  const std::size_t nl = runs.size();
  const bool several = nl >= 2;
  // The labels' blocks: the common sample first when there are several.
  auto shown = [&](std::size_t k) -> const CombinedLabel& { return labels[k]; };
  // With three runs the common blocks are labels[0] to labels[2] and the own ones labels[3] to
  // labels[5], so own(1) is labels[4]. A single run has one block, and shown(0) and own(0) are
  // then the same object. The caller has to supply nl or 2 * nl blocks accordingly.
  auto own = [&](std::size_t k) -> const CombinedLabel& { return labels[several ? nl + k : k]; };
  std::string out;
  out.append("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
             "<title>VUZAduda combine: ");
  for (std::size_t k = 0; k < nl; ++k) {
    if (k) out.append(", ");
    html(out, runs[k].label);
  }
  out.append("</title>\n");
  out.append(kStyle);
  out.append("</head>\n<body>\n<h1>Runs compared</h1>\n");

  // The labels and what they hold.
  out.append("<table>\n<tr><th class=\"l\">label</th><th class=\"l\">files</th><th>rows</th>"
             "<th>stations</th><th class=\"l\">first hour</th><th class=\"l\">last hour</th></tr>\n");
  for (std::size_t k = 0; k < nl; ++k) {
    out.append("<tr><td class=\"l\">");
    put_label(out, runs[k].label, k);
    out.append("</td><td class=\"l\">");
    for (std::size_t f = 0; f < runs[k].files.size(); ++f) {
      if (f) out.append("<br>");
      html(out, runs[k].files[f]);
    }
    out.append("</td><td>" + int_text(int64_t(runs[k].rows())) + "</td><td>" +
               int_text(int64_t(runs[k].stations.size())) + "</td>");
    // The own block, not the common one: this table says what the files hold, so the first and
    // last hour must not shrink to the hours shared with other labels.
    const CombinedGroup* p = period_of(own(k));
    out.append("<td class=\"l\">");
    if (p) html(out, p->start);
    out.append("</td><td class=\"l\">");
    if (p) html(out, p->end);
    out.append("</td></tr>\n");
  }
  out.append("</table>\n");
  if (several) {
    out.append("<p class=\"small\">The statistics below are on the <b>common sample</b>: the "
               "station-hours (stations by name, hours in UTC) whose pair of a variable every "
               "label has; the wind's speed and direction share the wind's pairs. The period "
               "table gives each label's <b>own</b> pairs too. Pairs per variable, common "
               "sample / own:</p>\n<table>\n<tr><th class=\"l\">label</th>");
    for (const TidyVariable& v : kTidyVariables) {
      out.append("<th>");
      html(out, v.title);
      out.append("</th>");
    }
    out.append("</tr>\n");
    for (std::size_t k = 0; k < nl; ++k) {
      out.append("<tr><td class=\"l\">");
      put_label(out, runs[k].label, k);
      out.append("</td>");
      for (const TidyVariable& v : kTidyVariables) {
        const CombinedGroup* c = period_of(shown(k));
        const CombinedGroup* o = period_of(own(k));
        // v.quantity is a pointer to a member of the pool, so this picks the variable's statistics
        // out of the group without a switch. The same pattern serves the tables and charts below.
        out.append("<td>" + int_text(c ? (c->stats.*v.quantity).n_pairs : 0) + " / " +
                   int_text(o ? (o->stats.*v.quantity).n_pairs : 0) + "</td>");
      }
      out.append("</tr>\n");
    }
    out.append("</table>\n");
  }

  // The choices of the tidy outputs, stated as the run's page states them.
  if (choices.calm || choices.resamples > 0) {
    out.append("<table>\n");
    // Tests whether a threshold was given, not its value, so a threshold of 0 is stated too.
    if (choices.calm) {
      out.append("<tr><th class=\"l\">Calm threshold</th><td class=\"l\">observed wind speeds "
                 "below ");
      put_shortest(out, *choices.calm);
      out.append(" m/s are calms: their pairs leave the wind direction statistics of every "
                 "pool (the counts show it)</td></tr>\n");
    }
    if (choices.resamples > 0) {
      out.append("<tr><th class=\"l\">Bootstrap</th><td class=\"l\">95 % percentile intervals "
                 "of bias, gross error, RMSE, IOA and r over the period, each role's and each "
                 "station's period, from ");
      out.append(int_text(choices.resamples));
      out.append(" resamples of whole days drawn with replacement (splitmix64, seed ");
      out.append(int_text(int64_t(kBootstrapSeed)));
      out.append("), the days of a label from its first row's to its last row's: under the "
                 "period statistics below and in the statistics CSV</td></tr>\n");
    }
    out.append("</table>\n");
  }

  // Benchmarks: one verdict column per label.
  out.append("<h2 id=\"benchmarks\">Benchmarks</h2>\n<p class=\"small\">The period statistics");
  out.append(several ? " on the common sample" : "");
  out.append(" against the published benchmarks for simple and complex terrain (green: within "
             "both, yellow: within one, red: outside).</p>\n<table>\n<tr><th class=\"l\">"
             "statistic</th><th>simple terrain</th><th>complex terrain</th>");
  for (std::size_t k = 0; k < nl; ++k) {
    out.append("<th class=\"l\">");
    put_label(out, runs[k].label, k);
    out.append("</th>");
  }
  out.append("</tr>\n");
  for (const BenchmarkRow& b : kBenchmarks) {
    out.append("<tr><td class=\"l\">");
    html(out, std::string(b.variable) + " " + b.metric);
    // A benchmark may exist for one terrain only; the dash keeps the label columns in place.
    out.append("</td><td>" + (b.simple ? criterion_html(*b.simple, b.unit) : "&ndash;") +
               "</td><td>" + (b.complex ? criterion_html(*b.complex, b.unit) : "&ndash;") +
               "</td>");
    for (std::size_t k = 0; k < nl; ++k) {
      const CombinedGroup* p = period_of(shown(k));
      // Two member pointers in a row: the first picks the variable's statistics in the pool, the
      // second the figure within them. A label without a period gets kMissing here and 0 as its
      // count below.
      const float v = p ? (p->stats.*b.stat.quantity).*b.stat.metric : kMissing;
      const char* css = verdict_class(b, v);
      // One class word selects both the colour and the wording, so the two can't disagree.
      out.append(std::string("<td class=\"") + css + "\">" + stat_text(v, decimals_of(b.stat.metric)) +
                 "<span class=\"n\">" + verdict_words(css) + ", n=" +
                 int_text(p ? (p->stats.*b.stat.quantity).n_pairs : 0) + "</span></td>");
    }
    out.append("</tr>\n");
  }
  out.append("</table>\n");

  // Period statistics of every label, common and own.
  out.append("<h2 id=\"period\">Period statistics</h2>\n<div class=\"scroll\"><table "
             "class=\"wide\">\n<tr><th class=\"l\">variable</th><th class=\"l\">label</th>");
  if (several) out.append("<th class=\"l\">sample</th>");
  for (const TidyMetric& m : kTidyMetrics) {
    out.append("<th>");
    html(out, m.title);
    out.append("</th>");
  }
  out.append("</tr>\n");
  // The variables, then the wind vector, as the statistics CSV has them.
  const auto put_variable = [&](const TidyVariable& v) {
    // The sample is the outer loop and the label the inner one. For labels A and B a variable's
    // rows are A common, B common, A own, B own, which puts comparable values under each other.
    // With one run the second pass is left out, as it would repeat the first.
    for (int block = 0; block < (several ? 2 : 1); ++block)
      for (std::size_t k = 0; k < nl; ++k) {
        const CombinedLabel& l = block == 0 ? shown(k) : own(k);
        const CombinedGroup* p = period_of(l);
        if (!p) continue;
        const QuantityStats& q = quantity_of(p->stats, v);
        out.append("<tr><td class=\"l\">");
        html(out, v.title);
        out.append("</td><td class=\"l\">");
        put_label(out, l.label, k);
        out.append("</td>");
        if (several) out.append(l.common ? "<td class=\"l\">common</td>" : "<td class=\"l\">own</td>");
        for (const TidyMetric& m : kTidyMetrics) {
          // A metric that doesn't apply still takes a cell, or the later values would slide under
          // the wrong headings.
          if (!applies(m, v)) {
            out.append("<td class=\"none\">&ndash;</td>");
            continue;
          }
          // The count shown is the one behind the metric: the number of observations for metrics
          // marked so, the number of pairs for the others.
          counted_cell(out, metric_value(p->stats, v, m), m.decimals,
                       m.counted == Counted::observations ? q.n_obs : q.n_pairs, nullptr,
                       interval_of(*p, m, v));
        }
        out.append("</tr>\n");
      }
  };
  for (const TidyVariable& v : kTidyVariables) put_variable(v);
  put_variable(kWindVector);
  out.append("</table></div>\n");

  // Time series: hourly means, or daily ones beyond kHourlyDaysAtMost days.
  bool hourly = true;
  // One label with groups but no hours turns the series daily for all of them, since they share an
  // axis. A label with no groups at all has no say, so an empty label doesn't cost the others
  // their hourly lines.
  for (std::size_t k = 0; k < nl; ++k)
    hourly = hourly && (!shown(k).hours.empty() || shown(k).groups.empty());
  TimeAxis axis;
  for (std::size_t k = 0; k < nl; ++k) {
    // Subtracting a label's own itzon gives UTC, and adding the first label's gives the local hour
    // of the axis. With zones -5 for the first label and -6 for the second, hour 100 of the second
    // is 106 in UTC and lands at 101.
    if (hourly) {
      // Hours in the first label's local time: labels of other time zones line up in UTC.
      for (const CombinedGroup& g : shown(k).hours)
        axis.at.push_back(g.first_hour - runs[k].itzon + runs[0].itzon);
    } else {
      // The integer division drops the hour of the day: a day group whose first hour is 53 goes to
      // 48. Days are not shifted between zones, so the same calendar day of two labels shares one
      // position.
      for (const CombinedGroup& g : shown(k).groups)
        if (std::string_view(g.scope) == "day") axis.at.push_back(g.first_hour / 24 * 24);
    }
  }
  // The order matters: unique drops only equal neighbours, and the labels contribute many equal
  // hours.
  std::sort(axis.at.begin(), axis.at.end());
  axis.at.erase(std::unique(axis.at.begin(), axis.at.end()), axis.at.end());
  std::map<int64_t, std::size_t> position;
  for (std::size_t i = 0; i < axis.at.size(); ++i) {
    // The way back from an hour to its index, which the lines below use to place their values.
    position[axis.at[i]] = i;
    int32_t y, d, h;
    index_hour(axis.at[i], y, d, h);
    std::string name;
    put_iso_hour(name, y, d, h, runs[0].itzon);
    // The first ten characters are the date. The ticks below also drop the year and its dash: a
    // name starting with 2020-07-04 gives the tick 07-04 in daily mode.
    axis.names.push_back(hourly ? name : name.substr(0, 10));
  }
  // Aims at about ten ticks: 744 hours give a step of 74 and eleven ticks, from 0 to 740. Below
  // ten positions the division gives 0, and the loop would not advance without the lower bound of
  // 1.
  const std::size_t step = std::max<std::size_t>(1, axis.at.size() / 10);
  for (std::size_t i = 0; i < axis.at.size(); i += step) {
    axis.ticks.push_back(int(i));
    axis.tick_text.push_back(axis.names[i].substr(5, hourly ? 8 : 5));
  }
  out.append("<h2 id=\"series\">Time series</h2>\n<p class=\"small\">");
  out.append(hourly ? "Hourly" : "Daily");
  out.append(" means of every station");
  if (several) out.append(" on the common sample");
  out.append(": observed dashed, predicted solid, one colour per label; local standard time of "
             "the first label (days: each label's own).</p>\n");
  for (const TidyVariable& v : kTidyVariables) {
    std::vector<LabelLine> lines;
    // Side 0 collects the observed lines and side 1 the predicted ones. label_lines_svg draws them
    // in this order, so the predictions lie over the observations.
    for (int side = 0; side < 2; ++side)
      for (std::size_t k = 0; k < nl; ++k) {
        // The break leaves only the loop over the labels; side 1 still runs for all of them. A
        // single label reaches its observed line as well.
        if (side == 0 && several && k > 0) break;  // one observed line on the common sample
        // The line starts with all positions missing, and take fills those the label has; hours
        // found only in other labels stay missing.
        LabelLine l{side == 0 ? (several ? std::string("observed") : runs[k].label + " observed")
                              : runs[k].label,
                    side == 0 ? "#222222" : label_colour(k), side == 0 ? "5 3" : nullptr,
                    std::vector<float>(axis.at.size(), kMissing)};
        auto take = [&](const CombinedGroup& g) {
          // The key has to be computed exactly as when the axis was filled. If the two formulas
          // drift apart, find misses and the value is dropped silently by the next line.
          const auto at = position.find(hourly ? g.first_hour - runs[k].itzon + runs[0].itzon
                                               : g.first_hour / 24 * 24);
          if (at == position.end()) return;
          const QuantityStats& q = g.stats.*v.quantity;
          l.values[at->second] = side == 0 ? q.mobs : q.mprd;
        };
        if (hourly)
          for (const CombinedGroup& g : shown(k).hours) take(g);
        else
          for (const CombinedGroup& g : shown(k).groups)
            if (std::string_view(g.scope) == "day") take(g);
        lines.push_back(std::move(l));
      }
    label_lines_svg(out, v.title, v.unit, axis.names, axis.ticks, axis.tick_text, lines, false);
  }

  // Diurnal profiles: the bias of each label by hour of the day.
  out.append("<h2 id=\"diurnal\">Diurnal profiles</h2>\n<p class=\"small\">The bias of every "
             "station and day pooled by local hour of the day, one line per label.</p>\n");
  std::vector<std::string> hours;
  std::vector<int> hour_ticks;
  std::vector<std::string> hour_text;
  for (int h = 0; h < 24; ++h) {
    hours.push_back(fmt_int(h, 2, 2) + ":00");
    // A tick at each third hour, from 0 to 21, makes eight; the names still cover all 24
    // positions.
    if (h % 3 == 0) {
      hour_ticks.push_back(h);
      hour_text.push_back(hours.back());
    }
  }
  for (const TidyVariable& v : kTidyVariables) {
    std::vector<LabelLine> lines;
    for (std::size_t k = 0; k < nl; ++k) {
      // The slot is the group's first hour modulo 24: a first hour of 8765 goes to slot 5. No zone
      // shift is made, so each label is pooled by its own local hour. Hours without a group stay
      // missing.
      LabelLine l{runs[k].label, label_colour(k), nullptr, std::vector<float>(24, kMissing)};
      for (const CombinedGroup& g : shown(k).groups)
        if (std::string_view(g.scope) == "hour-of-day")
          l.values[std::size_t(g.first_hour % 24)] = (g.stats.*v.quantity).bias;
      // Pushed even when the label had no groups, so that it keeps its entry in the legend.
      lines.push_back(std::move(l));
    }
    label_lines_svg(out, std::string(v.title) + " bias", v.unit, hours, hour_ticks, hour_text,
                    lines, true);
  }

  // Soccer plots: one marker per label for the period.
  out.append("<h2 id=\"soccer\">Soccer plots</h2>\n<p class=\"small\">Bias against gross error "
             "of the period, a large marker per label, and of each month a small open one in the "
             "label's colour. Solid green box: simple terrain benchmark; "
             "dashed blue box: complex terrain. For wind speed the box height is the RMSE "
             "benchmark.</p>\n<div class=\"row\">\n");
  // Finds the first row for this variable and metric, or null. The loop binds by reference, so the
  // result points into kBenchmarks itself and outlives the call.
  auto benchmark = [](TidyQuantity q, Metric m) -> const BenchmarkRow* {
    for (const BenchmarkRow& b : kBenchmarks)
      if (b.stat.quantity == q && b.stat.metric == m) return &b;
    return nullptr;
  };
  // As the run's page: every variable with a bias benchmark and one for its
  // spread, the gross error or else the RMSE.
  for (const TidyVariable& v : kTidyVariables) {
    const BenchmarkRow* bias = benchmark(v.quantity, &QuantityStats::bias);
    const BenchmarkRow* height = benchmark(v.quantity, &QuantityStats::err);
    if (height == nullptr) height = benchmark(v.quantity, &QuantityStats::rmse);
    // Without both limits there is no box to draw, so the variable gets no plot.
    if (bias == nullptr || height == nullptr) continue;
    std::vector<LabelMark> marks;
    for (std::size_t k = 0; k < nl; ++k) {
      const CombinedGroup* g = period_of(shown(k));
      if (!g) continue;
      const QuantityStats& q = g->stats.*v.quantity;
      // The last field marks the period's large marker. Its height is the gross error, also where
      // the box height comes from the RMSE benchmark.
      marks.push_back({runs[k].label, label_colour(k), q.bias, q.err, q.n_pairs, true});
      for (const CombinedGroup& m : shown(k).groups)
        if (std::string_view(m.scope) == "month") {
          const QuantityStats& mq = m.stats.*v.quantity;
          // The first seven characters of the start are the year and month, giving a hover text
          // such as the label followed by 2020-07. The false makes it a small marker without a
          // legend entry.
          marks.push_back({runs[k].label + " " + m.start.substr(0, 7), label_colour(k), mq.bias,
                           mq.err, mq.n_pairs, false});
        }
    }
    label_soccer_svg(out, v.title, v.unit, *bias, *height, marks);
  }
  out.append("</div>\n");

  // Taylor diagrams.
  out.append("<h2 id=\"taylor\">Taylor diagrams</h2>\n<p class=\"small\">Each label's predicted "
             "standard deviation over the observed one (distance from the origin) and its "
             "correlation with the observations (angle); the observations at 1 on the x axis, "
             "the dashed arcs the centred RMS difference.</p>\n<div class=\"row\">\n");
  // Goes by index because a label's taylor points run parallel to kTidyVariables.
  for (std::size_t v = 0; v < std::size(kTidyVariables); ++v) {
    if (kTidyVariables[v].direction) continue;
    std::vector<TaylorMark> marks;
    for (std::size_t k = 0; k < nl; ++k) {
      const CombinedLabel& l = shown(k);
      // Also covers a label with fewer points than variables. valid() is asked before the division
      // by sd_obs below.
      if (v >= l.taylor.size() || !l.taylor[v].valid()) continue;
      const TaylorPoint& t = l.taylor[v];
      // Dividing by the observed deviation puts the observations at 1 for each label, so labels
      // with different observations fit one diagram.
      marks.push_back({runs[k].label, label_colour(k), t.sd_prd / t.sd_obs, t.correlation, t.pairs});
    }
    taylor_svg(out, kTidyVariables[v].title, marks);
  }
  out.append("</div>\n");

  // Per-station differences between the labels.
  if (several) {
    out.append("<h2 id=\"stations\">Stations: differences between the labels</h2>\n<p "
               "class=\"small\">Each station's period bias and RMSE on the common sample for ");
    html(out, runs[0].label);
    out.append(", and for every other label its value less that of ");
    html(out, runs[0].label);
    out.append(".</p>\n<div class=\"scroll\"><table class=\"wide\">\n<tr><th class=\"l\" "
               "rowspan=\"2\">station</th>");
    struct Column {
      TidyQuantity q;
      Metric m;
      const char* name;
    };
    // Collected once, so that both heading rows and the body walk the same columns in the same
    // order.
    std::vector<Column> columns;
    for (const TidyVariable& v : kTidyVariables)
      for (const TidyMetric& m : kTidyMetrics)
        if (applies(m, v) && m.per_station && (m.metric == &QuantityStats::bias ||
                                               m.metric == &QuantityStats::rmse))
          columns.push_back({v.quantity, m.metric, v.title});
    for (const Column& c : columns) {
      // A column spans the first label's value and nl - 1 differences, so nl cells; the body below
      // has to write exactly that many per column.
      out.append("<th colspan=\"" + int_text(int64_t(nl)) + "\">");
      // Only bias and RMSE were let into columns, so whatever isn't the bias is the RMSE.
      html(out, std::string(c.name) + (c.m == &QuantityStats::bias ? " bias" : " RMSE"));
      out.append("</th>");
    }
    out.append("</tr>\n<tr>");
    for (std::size_t c = 0; c < columns.size(); ++c)
      for (std::size_t k = 0; k < nl; ++k) {
        out.append("<th>");
        put_label(out, k == 0 ? runs[0].label : "\u0394 " + runs[k].label, k);
        out.append("</th>");
      }
    out.append("</tr>\n");
    // Looks stations up by name, as their order may differ between labels. The pointers refer to
    // statistics inside labels, which stay in place during this call. If a name came twice in a
    // label, the later group would win.
    std::vector<std::map<std::string, const TidyPool*>> by_name(nl);
    for (std::size_t k = 0; k < nl; ++k)
      for (const CombinedGroup& g : shown(k).groups)
        if (std::string_view(g.scope) == "station-period") by_name[k][g.station] = &g.stats;
    // The first label decides the rows and their order; a station it lacks gets none.
    for (const CombinedGroup& g : shown(0).groups) {
      if (std::string_view(g.scope) != "station-period") continue;
      out.append("<tr><td class=\"l\">");
      html(out, g.station);
      out.append("</td>");
      for (const Column& c : columns) {
        const QuantityStats& first = g.stats.*c.q;
        const int decimals = decimals_of(c.m);
        counted_cell(out, first.*c.m, decimals, first.n_pairs);
        for (std::size_t k = 1; k < nl; ++k) {
          const auto at = by_name[k].find(g.station);
          // Stays missing, with a count of 0, if the other label lacks the station.
          float diff = kMissing;
          int32_t n = 0;
          if (at != by_name[k].end()) {
            const QuantityStats& other = at->second->*c.q;
            n = other.n_pairs;
            // Both values must be present, or the missing marker would enter the subtraction and
            // look like a real difference. With an RMSE of 1.8 in the first label and 1.5 in the
            // other the cell shows -0.3, so a negative value means lower than the first label. The
            // count is the other label's.
            if (has_value(other.*c.m) && has_value(first.*c.m))
              diff = other.*c.m - first.*c.m;
          }
          counted_cell(out, diff, decimals, n);
        }
      }
      out.append("</tr>\n");
    }
    out.append("</table></div>\n");
  }
  out.append("<p class=\"small\">Written by VUZAduda combine from the pairs CSV files above.</p>\n"
             "</body>\n</html>\n");
  sink.write(out);
}

}  // namespace vz
