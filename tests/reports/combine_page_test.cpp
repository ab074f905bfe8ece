#include "reports/combine_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text_sink.h"
#include "reports/combine.h"
#include "test_support.h"

namespace vz {
namespace {

// Two labels over the same two stations and hours; "b" lacks one
// temperature pair and two mixing ratio pairs, so the common sample has that
// many pairs fewer than "a" alone.
std::vector<PairsRun> two_labels() {
  std::vector<PairsRun> runs(2);
  const char* names[] = {"a<1>", "b"};
  for (std::size_t l = 0; l < 2; ++l) {
    PairsRun& r = runs[l];
    r.label = names[l];
    r.files = {std::string(names[l]) + ".csv"};
    r.stations = {"S1", "S2"};
    r.itzon = -5;
    for (int h = 0; h < 30; ++h)
      for (int32_t s = 0; s < 2; ++s) {
        r.station.push_back(s);
        r.hour.push_back(hour_index(2008, 183, 0) + h);
        const float w = float(h % 7) + float(l);
        const PairedSet<float> v{w, 1.0f, 290.0f + float(h % 5), 60.0f,
                                 w + 0.5f, 1.5f, 291.0f + float(h % 4) + float(l), 62.0f};
        for (std::size_t k = 0; k < kPairedArrays; ++k) r.values[k].push_back(v[k]);
        if (l == 1 && h == 3 && s == 1) r.values[kTprd].back() = kMissing;
        r.mixing[0].push_back(l == 1 && h == 5 ? kMissing : 8.0f + float(h % 6));
        r.mixing[1].push_back(l == 1 && h == 6 && s == 0 ? kMissing : 8.5f + float(h % 5));
      }
    r.file_first = {0, r.rows()};
  }
  return runs;
}

TEST(CombinePage, EveryPartOnceWithOneColumnPerLabelAndTheSamplesCounted) {
  const std::vector<PairsRun> runs = two_labels();
  const std::vector<CombinedLabel> labels = combine_runs(runs);
  StringSink out;
  write_combine_page(runs, labels, {}, out);
  const std::string& page = out.text;
  // Self-contained: nothing loaded from elsewhere, no script.
  for (const char* absent : {"<script", "src=", "href=", "url(", "<a<1>"})
    EXPECT_EQ(page.find(absent), std::string::npos) << absent;
  EXPECT_NE(page.find("a&lt;1&gt;"), std::string::npos);  // the label escaped
  // Five time series, five diurnal profiles, four soccer plots (no benchmark
  // of the relative humidity's bias), four Taylor diagrams (none of the direction).
  std::size_t charts = 0;
  for (std::size_t at = page.find("<svg"); at != std::string::npos; at = page.find("<svg", at + 1))
    ++charts;
  EXPECT_EQ(charts, 18u);
  for (const char* part : {"id=\"benchmarks\"", "id=\"period\"", "id=\"series\"",
                           "id=\"diurnal\"", "id=\"soccer\"", "id=\"taylor\"", "id=\"stations\""})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  // The temperature pairs: 59 in common, 60 and 59 of each label's own.
  EXPECT_NE(page.find("<td>59 / 60</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>59 / 59</td>"), std::string::npos);
  // The mixing ratio's: 57 in common (b lacks two station-hours, one its
  // observed value at both stations, one a prediction), 60 and 57 own.
  EXPECT_NE(page.find("<td>57 / 60</td></tr>"), std::string::npos);
  EXPECT_NE(page.find("<td>57 / 57</td></tr>"), std::string::npos);
  // Drawn where the other scalar variables are: a time series, a diurnal
  // profile, a soccer plot, a Taylor diagram with a mark per label, and its
  // period rows, benchmark rows and station columns.
  for (const char* section : {"id=\"series\"", "id=\"diurnal\"", "id=\"soccer\"",
                              "id=\"taylor\"", "id=\"period\"", "id=\"benchmarks\"",
                              "id=\"stations\""}) {
    const std::size_t at = page.find(section);
    ASSERT_NE(at, std::string::npos) << section;
    const std::size_t end = page.find("<h2", at);
    EXPECT_NE(page.substr(at, end - at).find("Mixing ratio"), std::string::npos) << section;
  }
  const std::size_t taylor = page.find("id=\"taylor\"");
  const std::string mixing_taylor = page.substr(page.find("Mixing ratio", taylor));
  const std::string one_diagram = mixing_taylor.substr(0, mixing_taylor.find("</svg>"));
  for (const char* label : {"<title>a&lt;1&gt;", "<title>b"})
    EXPECT_NE(one_diagram.find(label), std::string::npos) << label << one_diagram;
  // One verdict cell per label in every benchmark row.
  const std::size_t table = page.find("id=\"benchmarks\"");
  const std::string row = page.substr(page.find("<td class=\"l\">Wind speed RMSE", table));
  const std::string first_row = row.substr(0, row.find("</tr>"));
  std::size_t verdicts = 0;
  for (std::size_t at = first_row.find("<span class=\"n\">"); at != std::string::npos;
       at = first_row.find("<span class=\"n\">", at + 1))
    ++verdicts;
  EXPECT_EQ(verdicts, 2u);
  // The period table: the added metrics in their columns (the temperature's
  // observed values 290 to 294 about alike often: over the common sample's 59
  // pairs an SD of 1.42, near sqrt 2) and the wind vector's row for each
  // label and sample.
  const std::size_t period = page.find("id=\"period\"");
  const std::string period_table = page.substr(period, page.find("</table>", period) - period);
  EXPECT_NE(period_table.find("<th>SD observed</th>"), std::string::npos);
  const std::size_t temperature = period_table.find("<td class=\"l\">Temperature</td>");
  ASSERT_NE(temperature, std::string::npos);
  const std::string temperature_row =
      period_table.substr(temperature, period_table.find("</tr>", temperature) - temperature);
  EXPECT_NE(temperature_row.find("<td>1.42<span class=\"n\">n=59</span>"), std::string::npos)
      << temperature_row;
  std::size_t vector_rows = 0;
  for (std::size_t at = period_table.find("<td class=\"l\">Wind vector</td>");
       at != std::string::npos; at = period_table.find("<td class=\"l\">Wind vector</td>", at + 1))
    ++vector_rows;
  EXPECT_EQ(vector_rows, 4u);
  // Stations table: each station once, with the second label's differences.
  EXPECT_NE(page.find("\u0394 b"), std::string::npos);
  const std::size_t stations = page.find("id=\"stations\"");
  EXPECT_NE(page.find("<td class=\"l\">S1</td>", stations), std::string::npos);
  EXPECT_NE(page.find("<td class=\"l\">S2</td>", stations), std::string::npos);
}

TEST(CombinePage, LabelsOfOtherTimeZonesMatchInUtcAndLineUpOnTheTimeAxis) {
  std::vector<PairsRun> runs = two_labels();
  runs[1].itzon = 0;  // the same hours, written in UTC
  for (int64_t& h : runs[1].hour) h += 5;
  StringSink out;
  write_combine_page(runs, combine_runs(runs), {}, out);
  EXPECT_NE(out.text.find("<td>59 / 60</td>"), std::string::npos);  // the same common sample
  // b's first hour (05:00 UTC) is drawn at a's 00:00, local -05:00.
  EXPECT_NE(out.text.find("<title>b 2008-07-01T00:00-05:00: "), std::string::npos);
  EXPECT_EQ(out.text.find("<title>b 2008-07-02T06:00-05:00: "), std::string::npos);
}

TEST(CombinePage, OneLabelHasNoCommonSampleNorStationDifferences) {
  std::vector<PairsRun> runs = two_labels();
  runs.resize(1);
  StringSink out;
  write_combine_page(runs, combine_runs(runs), {}, out);
  EXPECT_EQ(out.text.find("common sample"), std::string::npos);
  EXPECT_EQ(out.text.find("id=\"stations\""), std::string::npos);
  EXPECT_NE(out.text.find("id=\"taylor\""), std::string::npos);
}

}  // namespace
}  // namespace vz
