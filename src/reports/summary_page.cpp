/*
 * Builds the model evaluation summary as one HTML page with inline style and SVG charts, and hands
 * it to the sink in a single write at the end. The entry function checks the array extents, then
 * pools the days and hours once with the mixing ratio added; the axes, the soccer plots and the
 * daily table share these pools by pointer or reference. The helpers append their sections to one
 * string in page order, so call order is reading order. Cell colours and ticks come from judging a
 * statistic against the benchmark rows, while the period and station figures are taken ready-made
 * from the period statistics.
 */
#include "reports/summary_page.h"

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/failure.h"
#include "core/format.h"
#include "core/missing.h"
#include "core/parallel.h"
#include "core/tidy_text.h"
#include "reports/benchmarks.h"
#include "reports/page_charts.h"
#include "reports/pair_charts.h"
#include "reports/svg.h"
#include "reports/tidy_groups.h"

namespace vz {

namespace {

// The class names here are the ones the functions below write into the markup: in, part, out and
// none colour a judged cell, n and mk are the small lines under a value, wide and scroll belong to
// the broad tables. Renaming one needs the same change in the code that emits it. The print block
// undoes the scroll boxes and shrinks the tables, because paper cannot scroll.
constexpr std::string_view kStyle = R"(<style>
body { font-family: "DejaVu Sans", Helvetica, Arial, sans-serif; font-size: 14px; color: #222;
       max-width: 1000px; margin: 1.5em auto; padding: 0 1em; }
h1 { font-size: 1.6em; margin-bottom: 0.2em; }
h2 { font-size: 1.25em; margin-top: 1.8em; border-bottom: 1px solid #ccc; padding-bottom: 0.2em; }
table { border-collapse: collapse; margin: 0.6em 0; }
th, td { border: 1px solid #ccc; padding: 2px 6px; text-align: right; vertical-align: top; }
th { background: #f2f2f2; font-weight: 600; }
td.l, th.l { text-align: left; }
table.facts td, table.facts th { text-align: left; border: none; padding: 1px 10px 1px 0; }
table.facts th { background: none; white-space: nowrap; }
.n { display: block; font-size: 0.78em; color: #666; }
.mk { display: block; font-size: 0.78em; }
.in { background: #e3f3e6; }
.part { background: #fff3d1; }
.out { background: #fbe1e1; }
.none { color: #888; }
table.wide { font-size: 12px; }
table.wide td, table.wide th { padding: 2px 4px; }
.scroll { overflow-x: auto; }
.note { font-size: 1.1em; font-weight: 600; }
.small { font-size: 0.88em; color: #444; }
svg { display: block; margin: 0.6em 0; max-width: 100%; height: auto; }
svg text { font-family: "DejaVu Sans", Helvetica, Arial, sans-serif; fill: #222; }
svg .title { font-size: 13px; font-weight: 600; }
svg .tick, svg .label { font-size: 10px; fill: #444; }
svg .axis, svg .legend { font-size: 11px; }
.row { display: flex; flex-wrap: wrap; gap: 1em; align-items: flex-start; }
.row > svg { flex: 0 1 auto; min-width: 0; }
@media (max-width: 600px) {
  body { font-size: 13px; padding: 0 0.5em; margin: 0.8em auto; }
  table { display: block; overflow-x: auto; max-width: 100%; }
  .row { display: block; }
}
@page { margin: 12mm 10mm; }
@media print {
  body { max-width: none; margin: 0; padding: 0; font-size: 9pt; }
  h2 { break-after: avoid; }
  svg { break-inside: avoid; max-width: 100%; height: auto; }
  tr { break-inside: avoid; }
  .scroll { overflow: visible; }
  table { width: 100%; font-size: 7pt; }
  table.wide { font-size: 5.5pt; }
  th, td { padding: 1px 2px; }
  table.wide td, table.wide th { padding: 0 1px; }
  thead { display: table-header-group; }
}
</style>
)";

// The page is built in one string and written at the end.
void put_counted_cell(std::string& out, const QuantityStats& q, float v, int decimals,
                      const char* css_class = nullptr) {
  // A null css_class gives a plain cell. The class goes into the attribute unescaped, so callers
  // pass fixed words such as those of verdict_class.
  out.append("<td");
  if (css_class) {
    out.append(" class=\"");
    out.append(css_class);
    out.push_back('"');
  }
  out.push_back('>');
  out.append(stat_text(v, decimals));
  out.append("<span class=\"n\">n=");
  // The count is that of the pairs whatever the value is; a statistic over the observations goes
  // through put_metric_cell instead.
  out.append(int_text(q.n_pairs));
  out.append("</span></td>");
}

// The bootstrap interval of metric m of a variable, or null.
const Interval* interval_of(const QuantityIntervals* qi, const TidyMetric& m,
                            const TidyVariable& v) {
  // A null qi means that no bootstrap was run, so callers can pass it on without testing first.
  if (qi == nullptr) return nullptr;
  // The names are compared by content, not by address, since the two tables hold separate strings.
  // For a direction variable an entry counts only if it is marked for_direction; otherwise the
  // search goes on and may end in null.
  for (const TidyInterval& c : kTidyIntervals)
    if (std::string_view(c.name) == m.name && (c.for_direction || !v.direction)) {
      // Both ends must have a value, so half an interval is never shown. The pointer leads into
      // *qi and is good as long as that object lives.
      const Interval& i = qi->*c.interval;
      return has_value(i.low) && has_value(i.high) ? &i : nullptr;
    }
  return nullptr;
}

// A metric's cell with the count it is over, and its bootstrap interval when
// there is one.
void put_metric_cell(std::string& out, const QuantityStats& q, float value, const TidyMetric& m,
                     const Interval* interval = nullptr) {
  // With an interval the cell has three lines: value, interval, count. For a metric of 2 decimals
  // that reads like 1.23, then 1.105 to 1.350, then the count. This branch writes its whole cell
  // and returns, so the code below handles cells without an interval.
  if (interval != nullptr) {
    // An interval is narrow beside its value: one digit more shows its width.
    out.append("<td>");
    out.append(stat_text(value, m.decimals));
    out.append("<span class=\"n\">");
    out.append(stat_text(interval->low, m.decimals + 1));
    out.append(" to ");
    out.append(stat_text(interval->high, m.decimals + 1));
    out.append("</span><span class=\"n\">n=");
    out.append(int_text(m.counted == Counted::pairs ? q.n_pairs : q.n_obs));
    out.append(m.counted == Counted::pairs ? "</span></td>" : " obs</span></td>");
    return;
  }
  // A metric over the pairs shares the common cell. One over the observations, such as an observed
  // mean, shows n_obs and says "obs", because the two counts differ wherever a prediction or
  // observation is missing its partner.
  if (m.counted == Counted::pairs) {
    put_counted_cell(out, q, value, m.decimals);
    return;
  }
  out.append("<td>");
  out.append(stat_text(value, m.decimals));
  out.append("<span class=\"n\">n=");
  out.append(int_text(q.n_obs));
  out.append(" obs</span></td>");
}

// The result is HTML with character entities, so it is appended as it is; passing it through
// put_html would show the entity codes to the reader.
const char* verdict_text(Verdict v) {
  switch (v) {
    case Verdict::within: return "&#10003; within";
    case Verdict::outside: return "&#10007; outside";
    case Verdict::no_value: return "no value";
  }
  return "";
}

// The short form of verdict_text for the crowded daily table. No value gives the same dash that
// daily_table writes for a benchmark that does not exist.
const char* verdict_mark(Verdict v) {
  switch (v) {
    case Verdict::within: return "&#10003;";
    case Verdict::outside: return "&#10007;";
    case Verdict::no_value: return "&ndash;";
  }
  return "";
}

// The colour of a cell judged against both benchmarks: within every one
// present, within some, within none; no colour without a value.
const char* verdict_class(const BenchmarkRow& row, float v) {
  // Counts the benchmarks present and those met. One met of two gives 1 of 2 and "part"; both met
  // gives "in"; none met gives "out". With a single benchmark the counts are 0 of 1 or 1 of 1, so
  // "part" cannot occur.
  int judged = 0, within = 0;
  for (const std::optional<Criterion>& c : {row.simple, row.complex}) {
    if (!c) continue;
    const Verdict verdict = judge(*c, v);
    // A value that cannot be judged against one benchmark leaves the whole cell uncoloured,
    // whatever the other would say.
    if (verdict == Verdict::no_value) return "none";
    ++judged;
    if (verdict == Verdict::within) ++within;
  }
  // This test must come before the comparison below: with no benchmark both counts are 0, and 0 ==
  // 0 would colour the cell as within.
  if (judged == 0) return "none";
  return within == judged ? "in" : within == 0 ? "out" : "part";
}

// Writes the page's title and the table of what the run covered, then the links to the sections.
// The hours argument is the length of the period from its first to its last hour, counted by the
// caller from the hour axis; the hours that have model values are counted here.
void facts(std::string& out, const General& g, const StatFields& st, const PeriodStats& period,
           std::string_view note, float progver, int32_t proglev, int hours) {
  // An hour of the store counts as modelled when it carries a stamp. The loops run over full days,
  // so the slots before the first and after the last hour of the period are visited too and drop
  // out if they are unstamped.
  int stamped = 0;
  for (int d = 1; d <= g.nday; ++d)
    for (int h = 1; h <= g.mxhr; ++h)
      if (st.idatime(h, d) != kMissingStamp) ++stamped;
  // The same test decides which stations get a row in station_section, so this number equals the
  // number of rows there.
  int observed = 0;
  for (int n = 1; n <= g.nsite; ++n)
    if (has_observation(period.station(n))) ++observed;
  out.append("<h1>Model evaluation summary</h1>\n<p class=\"note\">");
  // Cuts the blanks that pad the note. For an all-blank note find_last_not_of gives npos, and npos
  // + 1 wraps to 0, which leaves an empty text rather than an error.
  put_html(out, std::string_view(note).substr(0, note.find_last_not_of(' ') + 1));
  out.append("</p>\n<table class=\"facts\">\n<tr><th>Period</th><td>");
  out.append(stamp_time(g, g.ibegdat));
  out.append(" to ");
  out.append(stamp_time(g, g.ienddat));
  out.append(" (local standard time; ");
  out.append(int_text(hours));
  out.append(" hours, ");
  out.append(int_text(g.nday));
  out.append(g.nday == 1 ? " day)" : " days)");
  out.append("</td></tr>\n<tr><th>Model hours</th><td>");
  out.append(int_text(stamped));
  out.append(" hours of the period have model values</td></tr>\n<tr><th>Stations</th><td>");
  out.append(int_text(observed));
  out.append(" with observations, of ");
  out.append(int_text(g.nsite));
  out.append(" kept</td></tr>\n<tr><th>Pairs</th><td>");
  bool first = true;
  // The counts are those of the whole period's pool, written as pairs of observations, so a reader
  // sees at once how many observations found no usable prediction.
  for (const TidyVariable& v : kTidyVariables) {
    const QuantityStats& q = period.period.*v.quantity;
    if (!first) out.append("; ");
    first = false;
    // The page's titles in running text: "Wind speed" as "wind speed".
    std::string name = v.title;
    // The name is a copy, so the title in the table keeps its capital. The range test limits the
    // change to the letters A to Z and leaves an empty title alone.
    if (!name.empty() && name[0] >= 'A' && name[0] <= 'Z') name[0] = char(name[0] - 'A' + 'a');
    out.append(name);
    out.push_back(' ');
    out.append(int_text(q.n_pairs));
    out.append(" of ");
    out.append(int_text(q.n_obs));
    out.append(" observations");
  }
  out.append("</td></tr>\n");
  // The threshold is optional: without one the row is left out, and a threshold of 0 would still
  // be reported.
  if (period.calm) {
    out.append("<tr><th>Calm threshold</th><td>observed wind speeds below ");
    put_shortest(out, *period.calm);
    out.append(" m/s are calms: their pairs leave the wind direction statistics (the counts "
               "show it)</td></tr>\n");
  }
  // Zero resamples means that no intervals were made; period_table tests the same field, so this
  // explanation and the intervals appear together.
  if (period.resamples > 0) {
    out.append("<tr><th>Bootstrap</th><td>95 % percentile intervals of bias, gross error, "
               "RMSE, IOA and r over the period and each station's period, from ");
    out.append(int_text(period.resamples));
    out.append(" resamples of whole days drawn with replacement (splitmix64, seed ");
    out.append(int_text(int64_t(kBootstrapSeed)));
    out.append("): under the period statistics below and in the statistics CSV</td></tr>\n");
  }
  out.append("<tr><th>Program</th><td>VUZAduda ");
  put_decimals(out, progver, 1);
  out.append(" level ");
  out.append(int_text(proglev));
  out.append("</td></tr>\n</table>\n");
  // Each link must match the id on a heading written further on; changing an id there without
  // changing it here leaves a dead link.
  out.append("<p class=\"small\">Sections: <a href=\"#series\">time series</a> &middot; "
             "<a href=\"#diurnal\">diurnal profile</a> &middot; "
             "<a href=\"#soccer\">soccer plots</a> &middot; "
             "<a href=\"#pairs\">wind roses, scatters, Taylor diagram</a> &middot; "
             "<a href=\"#benchmarks\">benchmarks</a> &middot; "
             "<a href=\"#daily\">daily verdicts</a> &middot; "
             "<a href=\"#period\">period statistics</a> &middot; "
             "<a href=\"#stations\">stations</a></p>\n");
}

// The benchmark rows of one pool; verdicts of a pool that the benchmarks do
// not apply to (the input stations') are marked as not comparable.
void benchmark_rows(std::string& out, const TidyPool& pool, bool comparable) {
  // Each benchmark row names its statistic by two member pointers, the quantity within the pool
  // and the metric within the quantity. The same loop therefore serves any pool: the whole
  // period's, the independent stations' or the input stations'.
  for (const BenchmarkRow& row : kBenchmarks) {
    const QuantityStats& q = pool.*row.stat.quantity;
    const float v = q.*row.stat.metric;
    out.append("<tr><td class=\"l\">");
    out.append(row.variable);
    out.append("</td><td class=\"l\">");
    out.append(row.metric);
    if (row.unit[0] != '\0') {
      out.append(" (");
      out.append(row.unit);
      out.push_back(')');
    }
    out.append("</td>");
    // A pool that is not comparable still shows its value and count, but without a colour, so it
    // cannot be read as passing or failing.
    put_counted_cell(out, q, v, decimals_of(row.stat.metric),
                     comparable ? verdict_class(row, v) : "none");
    // Both branches of this loop and the normal path write exactly two cells, limit and verdict.
    // With the three cells before them that makes the seven columns of the heading, whether or not
    // a benchmark exists.
    for (const std::optional<Criterion>& c : {row.simple, row.complex}) {
      if (!c) {
        out.append("<td class=\"l none\">none published</td><td class=\"l none\">&ndash;</td>");
        continue;
      }
      const Verdict verdict = judge(*c, v);
      out.append("<td class=\"l\">");
      out.append(criterion_html(*c, row.unit));
      out.append("</td><td class=\"l ");
      // The verdict is still named in brackets, for information, but under the neutral class.
      if (!comparable) {
        out.append("none\">not comparable (");
        out.append(verdict == Verdict::within    ? "within"
                   : verdict == Verdict::outside ? "outside"
                                                 : "no value");
        out.append(")</td>");
        continue;
      }
      out.append(verdict == Verdict::within    ? "in"
                 : verdict == Verdict::outside ? "out"
                                               : "none");
      out.append("\">");
      out.append(verdict_text(verdict));
      out.append("</td>");
    }
    out.append("</tr>\n");
  }
}

// A heading row inside the benchmark table for one role's stations.
void role_heading(std::string& out, const char* text, int stations) {
  // The span of 7 covers the table's full width and has to follow any change in its number of
  // columns.
  out.append("<tr><th class=\"l\" colspan=\"7\">");
  out.append(text);
  out.append(" (");
  out.append(int_text(stations));
  out.append(stations == 1 ? " station" : " stations");
  out.append(")</th></tr>\n");
}

// Judges the period's pools against the benchmarks. Without station roles there is one block over
// all stations; with roles there are two blocks, each under its own heading.
void benchmark_table(std::string& out, const PeriodStats& period) {
  out.append("<h2 id=\"benchmarks\">The period against the published benchmarks</h2>\n"
             "<table>\n<tr><th class=\"l\">Variable</th><th class=\"l\">Statistic</th>"
             "<th>Period</th><th class=\"l\">Simple terrain<br>(Emery, Tai and Yarwood 2001)</th>"
             "<th class=\"l\">Verdict</th><th class=\"l\">Complex terrain<br>(Kemball-Cook et "
             "al. 2005)</th><th class=\"l\">Verdict</th></tr>\n");
  // An empty role list means that the stations were not told apart, so the pool of all of them is
  // judged as comparable.
  if (period.role.empty()) {
    benchmark_rows(out, period.period, true);
  } else {
    // The independent stations first: the benchmarks apply to them alone.
    int input = 0;
    // The comparison adds 1 for an input station and 0 for another. Of 12 stations with 5 inputs
    // the headings say 7 independent and 5 input, so a station of any role but input is counted as
    // independent.
    for (StationRole r : period.role) input += r == StationRole::input;
    role_heading(out, "Independent stations, which did not feed the model",
                 int(period.role.size()) - input);
    benchmark_rows(out, period.period_independent, true);
    role_heading(out, "Input stations, which fed the model: not comparable with the benchmarks",
                 input);
    benchmark_rows(out, period.period_input, false);
  }
  // This row is taken from the pool of all stations even when the blocks above are split by role,
  // and it is written without a verdict. Its last cell spans the four limit and verdict columns.
  const QuantityStats& q = period.period.q;
  out.append("<tr><td class=\"l\">Relative humidity</td><td class=\"l\">Bias (%)</td>");
  put_counted_cell(out, q, q.bias, decimals_of(&QuantityStats::bias), "none");
  out.append("<td class=\"l none\" colspan=\"4\">no benchmark applied: the published humidity "
             "benchmarks are for the mixing ratio, not for relative humidity</td></tr>\n");
  out.append("</table>\n");
  out.append(
      "<p class=\"small\">A cell is green within every benchmark given for it, amber within one "
      "of two, red outside all; each limit itself counts as within. These benchmarks were "
      "derived for prognostic meteorological models: they put a run's performance in context "
      "rather than pass or fail it. A diagnostic model evaluated at the stations that fed it "
      "reads optimistic, since its wind and temperature fields were fitted to these very "
      "observations. For wind speed the soccer plot above shows the gross error, which never "
      "exceeds the RMSE: a day outside the box there is outside the RMSE benchmark too.</p>\n");
}

// One row for each variable and a last one for the wind vector, with a column for each metric. The
// rows must fill as many columns as the heading loop below writes, which is why metrics that do
// not apply are spanned rather than skipped.
void period_table(std::string& out, const PeriodStats& period) {
  // With every metric the table is wider than a screen: it scrolls in its box.
  out.append("<h2 id=\"period\">Statistics over the whole period, all stations</h2>\n"
             "<div class=\"scroll\"><table class=\"wide\">\n<tr><th class=\"l\">Variable</th>"
             "<th>Observed</th><th>Pairs</th>");
  for (const TidyMetric& m : kTidyMetrics) {
    out.append("<th>");
    out.append(m.title);
    out.append("</th>");
  }
  out.append("</tr>\n");
  constexpr std::size_t kMetrics = std::size(kTidyMetrics);
  // A lambda, because the wind vector's row is made the same way but lies outside the loop over
  // the variables.
  const auto put_variable = [&](const TidyVariable& v) {
    const QuantityStats& q = quantity_of(period.period, v);
    // Null without a bootstrap, which interval_of turns into cells without an interval line.
    const QuantityIntervals* qi =
        period.resamples > 0 ? intervals_of(period.period_intervals, v) : nullptr;
    out.append("<tr><td class=\"l\">");
    out.append(v.title);
    out.append(" (");
    out.append(v.unit);
    out.append(")</td><td>");
    out.append(int_text(q.n_obs));
    out.append("</td><td>");
    out.append(int_text(q.n_pairs));
    out.append("</td>");
    // The loop has no step of its own: k moves by one in the branch for a metric that applies, or
    // by the length of the run below it. If the metrics at 4, 5 and 6 do not apply, k goes from 4
    // to 7 and one cell spans 3 columns. The run is at least 1 because the test above has just
    // failed for k, so the loop ends.
    for (std::size_t k = 0; k < kMetrics;) {
      if (applies(kTidyMetrics[k], v)) {
        const TidyMetric& m = kTidyMetrics[k++];
        put_metric_cell(out, q, metric_value(period.period, v, m), m, interval_of(qi, m, v));
        continue;
      }
      // A run of metrics without values for the variable is one cell.
      std::size_t run = 0;
      while (k < kMetrics && !applies(kTidyMetrics[k], v)) ++k, ++run;
      out.append("<td class=\"none\" colspan=\"");
      out.append(int_text(int(run)));
      out.append("\">not defined for direction</td>");
    }
    out.append("</tr>\n");
  };
  for (const TidyVariable& v : kTidyVariables) put_variable(v);
  put_variable(kWindVector);
  out.append("</table></div>\n<p class=\"small\">Mean directions are those of the vector-mean "
             "winds. RMSE and IOA need at least three pairs with differing observations. The "
             "same figures, and those of every hour, day and station, are in the statistics "
             "CSV file (option --csv).");
  if (period.resamples > 0)
    out.append(" Under a value: its 95 % bootstrap interval (see above).");
  out.append("</p>\n");
}

// One row per day, one cell per benchmark row, coloured as in the benchmark table. The days must
// hold at least nday pools, day d at d - 1, and need the mixing ratio's statistics already filled
// in, since the store's own daily pools lack them.
void daily_table(std::string& out, const General& g, const std::vector<TidyPool>& days) {
  out.append("<h2 id=\"daily\">Each day against the benchmarks</h2>\n"
             "<table class=\"wide\">\n<thead><tr><th class=\"l\">Day</th>");
  for (const BenchmarkRow& row : kBenchmarks) {
    out.append("<th>");
    out.append(row.variable);
    out.append("<br>");
    out.append(row.metric);
    out.append("<span class=\"n\">S ");
    // The limits stand in the heading, so the cells below need to carry no more than a mark for S
    // and one for C. A missing benchmark is written out as "none" here.
    out.append(row.simple ? criterion_html(*row.simple, row.unit) : std::string("none"));
    out.append("<br>C ");
    out.append(row.complex ? criterion_html(*row.complex, row.unit) : std::string("none"));
    out.append("</span></th>");
  }
  // The heading rows repeat on every printed page.
  out.append("</tr></thead>\n<tbody>\n");
  for (int d = 1; d <= g.nday; ++d) {
    out.append("<tr><td class=\"l\">");
    // The hour passed is just a filler: the first ten characters, the date, are all that is kept.
    out.append(day_hour_time(g, d, 0).substr(0, 10));
    out.append("</td>");
    for (const BenchmarkRow& row : kBenchmarks) {
      const QuantityStats& q = days[std::size_t(d - 1)].*row.stat.quantity;
      const float v = q.*row.stat.metric;
      out.append("<td class=\"");
      out.append(verdict_class(row, v));
      out.append("\">");
      out.append(stat_text(v, decimals_of(row.stat.metric)));
      out.append("<span class=\"n\">n=");
      out.append(int_text(q.n_pairs));
      out.append("</span><span class=\"mk\">S ");
      // The optional is tested before it is read; without a benchmark the dash stands in for a
      // mark.
      out.append(row.simple ? verdict_mark(judge(*row.simple, v)) : "&ndash;");
      out.append(" C ");
      out.append(row.complex ? verdict_mark(judge(*row.complex, v)) : "&ndash;");
      out.append("</span></td>");
    }
    out.append("</tr>\n");
  }
  out.append("</tbody></table>\n<p class=\"small\">S: simple terrain, C: complex terrain; "
             "&#10003; within, &#10007; outside, &ndash; no value or no benchmark. Relative "
             "humidity has no benchmark (see above).</p>\n");
}

// The benchmark row of a variable's metric, or null.
const BenchmarkRow* benchmark_of(TidyQuantity q, Metric m) {
  // Compares the member pointers themselves, so a match means the same field of the same quantity.
  // The callers use null to leave out a map or a plot for a variable without a benchmark.
  for (const BenchmarkRow& row : kBenchmarks)
    if (row.stat.quantity == q && row.stat.metric == m) return &row;
  return nullptr;
}

// The store's day and hour pools with the mixing ratio's statistics, which
// the store does not keep: days[d - 1], hours[(d - 1) * mxhr + h - 1]. The
// days side by side, each writing only its own.
struct PagePools {
  // The axes and soccer points keep pointers to these elements, so the vectors must not be resized
  // or destroyed while those are in use.
  std::vector<TidyPool> days, hours;
};
// The pools are worked out once for the whole page. Both vectors get their final size before the
// parallel loop, so the workers write to fixed places and no element moves under them.
PagePools page_pools(const General& g, const StatFields& st) {
  PagePools out;
  const std::size_t nday = std::size_t(g.nday), mxhr = std::size_t(g.mxhr);
  out.days.resize(nday);
  out.hours.resize(nday * mxhr);
  const int nsite = g.nsite;
  parallel_for(nday, 1, [&](std::size_t first, std::size_t end) {
    // The work space belongs to one chunk of days and is reused for its days and hours; sharing it
    // between chunks would let the threads overwrite each other.
    PoolWork work;
    for (std::size_t d = first; d < end; ++d) {
      const int day = int(d) + 1;
      // The day's pool starts at hour 1 and takes nsite * mxhr values, that is, the stations of
      // all its hours in one stretch; the hourly pools below take nsite values from their own
      // hour. With 50 stations and 24 hours these are 1200 values against 50.
      out.days[d] = with_mixing_ratio(
          st.daily(day), Pool::from(paired_columns(st, 1, day), nsite * g.mxhr,
                                    mixing_columns(st, 1, day)),
          work);
      for (int h = 1; h <= g.mxhr; ++h)
        out.hours[d * mxhr + std::size_t(h - 1)] = with_mixing_ratio(
            st.hourly(h, day),
            Pool::from(paired_columns(st, h, day), nsite, mixing_columns(st, h, day)), work);
    }
  });
  return out;
}

// The days of the period as the positions of a series (long periods).
HourAxis day_axis(const General& g, const PagePools& pools) {
  // Uses the axis type of the hourly series with one position per day, so the same chart code
  // draws both. The five vectors grow together in the loop, and entry d - 1 of each belongs to day
  // d.
  HourAxis axis;
  axis.each = "each day (daily means)";
  for (int d = 1; d <= g.nday; ++d) {
    const std::string date = day_hour_time(g, d, 0);
    axis.day_starts.push_back(int(axis.hours.size()));
    // Five characters from position 5, the date without its year, keep the labels under the axis
    // short; the full date goes into times.
    axis.day_labels.push_back(date.substr(5, 5));
    axis.hours.push_back(&pools.days[std::size_t(d - 1)]);
    axis.times.push_back(date.substr(0, 10));
    // A daily mean has no hour, so 0 fills the place and keeps this vector as long as the others.
    axis.hour_of_day.push_back(0);
  }
  return axis;
}

// The positions of the hourly series, from the period's first hour to its last. Its length is also
// the period's number of hours in the facts table, so it is built even when the page draws the
// daily series.
HourAxis hour_axis(const General& g, const PagePools& pools) {
  HourAxis axis;
  const int first = stamp_hour(g.ibegdat), last = stamp_hour(g.ienddat);
  for (int d = 1; d <= g.nday; ++d) {
    // The first and last day are cut to the period. With 24 hours a day, a two-day period from
    // hour 6 to hour 17 gives 18 hours (6 to 23) and 18 more (0 to 17), 36 in all. In a one-day
    // period both cuts apply to the same day.
    const int from = d == 1 ? first : 0, to = d == g.nday ? last : g.mxhr - 1;
    axis.day_starts.push_back(int(axis.hours.size()));
    const std::string date = day_hour_time(g, d, 0);
    axis.day_labels.push_back(date.substr(5, 5));
    for (int hour = from; hour <= to; ++hour) {
      // The hour runs from 0 here while the store counts from 1, so no 1 is subtracted: day 2,
      // hour 5 of 24-hour days is entry 24 + 5 = 29, the store's hour 6. An hour without data
      // still takes its position and so keeps the time scale even.
      axis.hours.push_back(
          &pools.hours[std::size_t(d - 1) * std::size_t(g.mxhr) + std::size_t(hour)]);
      axis.times.push_back(day_hour_time(g, d, hour));
      axis.hour_of_day.push_back(hour);
    }
  }
  // Hover texts are given up beyond this number of hours, since they would be written for each
  // point of every chart.
  axis.hover = int(axis.hours.size()) <= kHoverHoursAtMost;
  return axis;
}

// A table of the stations that have observations, then a bias map for each variable with a bias
// benchmark. A null grid is allowed and makes the maps use longitude and latitude.
void station_section(std::string& out, const General& g, const SiteFields& sites,
                     const PeriodStats& period, const Domain* grid) {
  out.append("<h2 id=\"stations\">Each station over the period</h2>\n"
             "<div class=\"scroll\"><table class=\"wide\">\n<thead><tr><th class=\"l\" rowspan=\"2\">Station</th>"
             "<th rowspan=\"2\">Latitude</th><th rowspan=\"2\">Longitude</th>");
  // Each variable's pairs, then its station metrics.
  for (const TidyVariable& v : kTidyVariables) {
    // Starts at 1 for the pairs column: a variable with 4 station metrics spans 5 columns. The
    // condition on the metrics is repeated in the second heading row and in the body, and the
    // three must stay the same or the columns shift.
    int columns = 1;
    for (const TidyMetric& m : kTidyMetrics)
      if (m.per_station && applies(m, v)) ++columns;
    out.append("<th colspan=\"");
    out.append(int_text(columns));
    out.append("\">");
    out.append(v.title);
    out.append(" (");
    out.append(v.unit);
    out.append(")</th>");
  }
  out.append("</tr>\n<tr>");
  for (const TidyVariable& v : kTidyVariables) {
    out.append("<th>Pairs</th>");
    for (const TidyMetric& m : kTidyMetrics) {
      if (!m.per_station || !applies(m, v)) continue;
      out.append("<th>");
      out.append(m.title);
      out.append("</th>");
    }
  }
  out.append("</tr></thead>\n<tbody>\n");
  // Filled in the order of the table's rows and used again for the maps below, which add the
  // values and positions.
  std::vector<MapStation> stations;
  for (int n = 1; n <= g.nsite; ++n) {
    const TidyPool& r = period.station(n);
    if (!has_observation(r)) continue;
    const std::string& padded_name = sites.namsit(n);
    // The stored names are padded with blanks; an all-blank name becomes empty. The plain name is
    // kept for the map, and the table gets it escaped through put_html.
    const std::string name = padded_name.substr(0, padded_name.find_last_not_of(' ') + 1);
    // The null is a placeholder: the map loop sets the statistics for its variable before the
    // station is drawn.
    stations.push_back({name, sites.xlatlist(n), sites.ylonlist(n), nullptr});
    out.append("<tr><td class=\"l\">");
    put_html(out, name);
    out.append("</td><td>");
    put_decimals(out, sites.xlatlist(n), 4);
    out.append("</td><td>");
    put_decimals(out, sites.ylonlist(n), 4);
    out.append("</td>");
    for (const TidyVariable& v : kTidyVariables) {
      const QuantityStats& q = quantity_of(r, v);
      out.append("<td title=\"");
      out.append(int_text(q.n_pairs));
      out.append(" pairs of ");
      out.append(int_text(q.n_obs));
      out.append(" observations\">");
      out.append(int_text(q.n_pairs));
      out.append("</td>");
      // The pairs column just before them is these values' count.
      for (const TidyMetric& m : kTidyMetrics) {
        if (!m.per_station || !applies(m, v)) continue;
        out.append("<td>");
        out.append(stat_text(metric_value(r, v, m), m.decimals));
        out.append("</td>");
      }
    }
    out.append("</tr>\n");
  }
  out.append("</tbody></table></div>\n<p class=\"small\">Each variable's values are over the "
             "number of pairs just before them (hover over it for the observations).</p>\n"
             "<div class=\"row\">\n");
  // A map per variable with a bias benchmark, its colours on the scale of
  // the simple terrain limit.
  std::optional<MapGrid> outline;
  // The outline joins the outermost grid points, so its width is nx - 1 steps: 101 points 4 km
  // apart span 400 km. An empty grid counts as no grid.
  if (grid != nullptr && grid->nx > 0 && grid->ny > 0)
    outline = MapGrid{grid->x0mm5, grid->y0mm5, grid->x0mm5 + float(grid->nx - 1) * grid->deltax,
                      grid->y0mm5 + float(grid->ny - 1) * grid->deltax};
  for (const TidyVariable& v : kTidyVariables) {
    const BenchmarkRow* row = benchmark_of(v.quantity, &QuantityStats::bias);
    // Directions are left out even if they have a bias benchmark, and a variable without one has
    // no limit to scale the colours by.
    if (v.direction || row == nullptr) continue;
    // Since stations without observations were not put in the list, k counts the list's entries
    // while n counts the run's stations. The skip below must be the same test as in the table
    // loop; otherwise a station would get another one's values.
    std::size_t k = 0;
    for (int n = 1; n <= g.nsite; ++n) {
      if (!has_observation(period.station(n))) continue;
      MapStation& s = stations[k++];
      // Overwritten for each variable, so the map has to be drawn before the next pass of the
      // outer loop.
      s.q = &(period.station(n).*v.quantity);
      if (outline) {
        // The grid coordinates ri and rj count from 1 at the south-west point and may be
        // fractional: ri = 3.5 with 4 km spacing lies 10 km east of x0mm5.
        s.x = grid->x0mm5 + (sites.ri(n) - 1.0f) * grid->deltax;
        s.y = grid->y0mm5 + (sites.rj(n) - 1.0f) * grid->deltax;
      }
    }
    // Without a simple terrain criterion the scale passed is 0. A null outline tells the map to
    // use longitude and latitude, matching the text chosen below.
    station_map_svg(out, v.title, v.unit, stations, row->simple ? row->simple->limit : 0.0f,
                    outline ? &*outline : nullptr);
  }
  out.append("</div>\n<p class=\"small\">Blue: predicted below the observations, red: above; "
             "a dashed ring has no pairs. The colours run from minus to plus the simple "
             "terrain bias benchmark; a station beyond it takes the end colour. ");
  out.append(outline ? "The map is drawn in the model grid's projection plane (km); the dashed "
                       "rectangle is the grid, from its south-west to its north-east grid point."
                     : "The map is drawn in longitude and latitude with the longitudes shrunk by "
                       "the cosine of the middle latitude.");
  out.append("</p>\n");
}

}  // namespace

// Prepares the pools and the hour axis, then appends the sections in the order of the page. The
// sink is not touched before the last statement, so a failure on the way leaves no partial page in
// it.
void write_summary_page(const General& g, const StatFields& st, const SiteFields& sites,
                        const PeriodStats& period, std::string_view note, float progver,
                        int32_t proglev, TextSink& sink, const Domain* grid) {
  const int nsite = g.nsite;
  // The loops below index by general's counts of days, hours and stations without testing again,
  // so the store, the site lists and the period statistics must all have these extents. The check
  // therefore stands before the first pool is made.
  if (!store_matches(st, nsite, g.mxhr, g.nday) || sites.namsit.size() < nsite ||
      sites.ylonlist.size() < nsite || sites.xlatlist.size() < nsite ||
      period.station.size() != nsite || period.diurnal.size() != g.mxhr)
    refuse("Summary page: the statistics do not match the run's days and sites");
  const PagePools pools = page_pools(g, st);
  // The axis points into pools, so pools is declared first and outlives it.
  const HourAxis axis = hour_axis(g, pools);

  std::string out;
  // Room for 1 MiB at the start saves repeated copying as the page grows; a longer page simply
  // grows beyond it.
  out.reserve(1 << 20);
  out.append("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
             "<title>VUZAduda summary: ");
  // The title gets the note trimmed and escaped, as the heading in facts does.
  put_html(out, std::string_view(note).substr(0, note.find_last_not_of(' ') + 1));
  out.append("</title>\n");
  out.append(kStyle);
  out.append("</head>\n<body>\n");
  facts(out, g, st, period, note, progver, proglev, int(axis.hours.size()));

  // A long period is drawn with one point per day, a shorter one with one per hour. The section
  // keeps the id "series" in both branches, so the link at the top works either way. Direction
  // variables are left out of the charts in both.
  if (daily_series(g.nday)) {
    const HourAxis days = day_axis(g, pools);
    out.append("<h2 id=\"series\">Daily time series</h2>\n<p class=\"small\">The period is "
               "longer than ");
    out.append(int_text(kHourlySeriesDaysAtMost));
    out.append(" days: each point is one day's pool of every station and hour (the observed "
               "mean over every observation, the predicted mean, bias and RMSE over the pairs); "
               "the statistics CSV file has every hour. A day without pairs leaves a gap. Hover "
               "over a day for its values and counts.</p>\n");
    for (const TidyVariable& v : kTidyVariables)
      if (!v.direction) time_series_svg(out, days, v);
  } else {
    out.append("<h2 id=\"series\">Hourly time series</h2>\n<p class=\"small\">Means over all "
               "stations of each hour: the observed mean over every observation, the predicted "
               "mean, bias and RMSE over the pairs. An hour without pairs leaves a gap. ");
    out.append(axis.hover ? "Hover over an hour for its values and counts."
                          : "The period is longer than 62 days: the per-hour hover values are "
                            "left out; the statistics CSV file has them.");
    out.append("</p>\n");
    for (const TidyVariable& v : kTidyVariables)
      if (!v.direction) time_series_svg(out, axis, v);
  }

  out.append("<h2 id=\"diurnal\">Diurnal profile</h2>\n<p class=\"small\">Every station and "
             "day pooled by hour of the day (local standard time). Hover over a point for its "
             "values and count.</p>\n");
  diurnal_svg(out, period.diurnal);

  out.append("<h2 id=\"soccer\">Soccer plots</h2>\n<p class=\"small\">Bias against gross error, "
             "one circle per day and a diamond for the whole period. Solid green box: simple "
             "terrain benchmark; dashed blue box: complex terrain. For wind speed the box "
             "height is the RMSE benchmark.</p>\n<div class=\"row\">\n");
  // One list serves every plot: it is cleared and refilled for each variable, and its points refer
  // to the daily statistics in pools.
  std::vector<SoccerPoint> days;
  // Every variable with a bias benchmark and one for its spread: the gross
  // error, or the RMSE where no gross error benchmark is published.
  for (const TidyVariable& v : kTidyVariables) {
    const BenchmarkRow* bias = benchmark_of(v.quantity, &QuantityStats::bias);
    const BenchmarkRow* height = benchmark_of(v.quantity, &QuantityStats::err);
    // Falls back to the RMSE benchmark, so the height of such a plot's box is an RMSE limit
    // although the points show gross error.
    if (height == nullptr) height = benchmark_of(v.quantity, &QuantityStats::rmse);
    // A box needs both a width and a height; a variable that lacks either gets no plot.
    if (bias == nullptr || height == nullptr) continue;
    days.clear();
    for (int d = 1; d <= g.nday; ++d)
      days.push_back({day_hour_time(g, d, 0).substr(0, 10),
                      &(pools.days[std::size_t(d - 1)].*v.quantity)});
    soccer_svg(out, v.title, v.unit, *bias, *height, days, period.period.*v.quantity);
  }
  out.append("</div>\n");

  out.append("<h2 id=\"pairs\">The pairs: wind roses, scatters, Taylor diagram</h2>\n"
             "<p class=\"small\">Every station-hour with both an observed and a predicted "
             "value. Wind roses: the share of the winds from each of 16 sectors (directions "
             "relative to grid north, as the statistics take them), stacked by speed class. "
             "Scatters: predicted against observed with the 1:1 line; beyond ");
  out.append(int_text(int64_t(kScatterPointsAtMost)));
  out.append(" pairs the pairs are counted in a grid of cells instead, darker for more.</p>\n"
             "<div class=\"row\">\n");
  // The passes over the store side by side: the roses and each variable's
  // scatter, each into its own result.
  constexpr std::size_t kVariables = std::size(kTidyVariables);
  // Results are stored by index and drawn after the parallel loop has finished, so the order on
  // the page does not depend on which pass ends first.
  PairedRoses roses;
  std::vector<ScatterData> scatters(kVariables);
  // There is one task more than there are variables: tasks 0 to kVariables - 1 make the scatters
  // and the last one, k == kVariables, the roses. That test must come first, because the index
  // would be past the end of scatters.
  parallel_for(kVariables + 1, 1, [&](std::size_t b, std::size_t e) {
    for (std::size_t k = b; k < e; ++k) {
      if (k == kVariables)
        roses = paired_wind_roses(st);
      else
        scatters[k] = scatter_data(st, kTidyVariables[k]);
    }
  });
  wind_roses_svg(out, roses.observed, roses.predicted);
  std::vector<VariableSpread> spreads;
  for (std::size_t k = 0; k < kVariables; ++k) {
    // A direction has no scatter plot, but its spread is still added, so the list has one entry
    // per variable in the table's order for the Taylor diagram.
    if (!kTidyVariables[k].direction) scatter_svg(out, kTidyVariables[k], scatters[k]);
    spreads.push_back(scatters[k].spread);
  }
  variables_taylor_svg(out, spreads);
  out.append("</div>\n<p class=\"small\">Taylor diagram: each variable's predicted standard "
             "deviation over the observed one (the distance from the origin) and the "
             "correlation of predicted with observed (the angle); the observations sit at 1 on "
             "the x axis, and the dashed arcs about them are the centred RMS difference in "
             "units of the observed standard deviation.</p>\n");

  // The daily table takes the pools with the mixing ratio, not the store's, because the benchmark
  // rows can name that quantity.
  benchmark_table(out, period);
  daily_table(out, g, pools.days);
  period_table(out, period);
  station_section(out, g, sites, period, grid);

  out.append("<h2>References</h2>\n<p class=\"small\">Emery, C., E. Tai and G. Yarwood (2001): "
             "Enhanced meteorological modeling and performance evaluation for two Texas ozone "
             "episodes. Report to the Texas Natural Resource Conservation Commission, ENVIRON "
             "International Corporation.<br>Kemball-Cook, S., Y. Jia, C. Emery, R. Morris, "
             "Z. Wang and G. Tonnesen (2005): Annual 2002 MM5 meteorological modeling to "
             "support regional haze modeling of the western United States. Report to the "
             "Western Regional Air Partnership, ENVIRON International Corporation and "
             "University of California, Riverside.</p>\n</body>\n</html>\n");
  sink.write(out);
}

}  // namespace vz
