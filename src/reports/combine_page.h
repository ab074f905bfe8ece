#pragma once
// combine's comparison page: one colour per label, the labels' statistics on
// their common sample beside their own, the benchmark verdicts of each label,
// time series, diurnal profiles, soccer plots, a Taylor diagram per variable
// and the differences between the labels station by station. Self-contained
// as the run's page (inline SVG and CSS, no script).
#include <vector>

#include "core/text_sink.h"
#include "reports/combine.h"
#include "reports/pairs_input.h"

namespace vz {

// With choices (--calm, --bootstrap) the page states them, and the period
// table gives each value's bootstrap interval under it.
void write_combine_page(const std::vector<PairsRun>& runs,
                        const std::vector<CombinedLabel>& labels, const CombineChoices& choices,
                        TextSink& out);

}  // namespace vz
