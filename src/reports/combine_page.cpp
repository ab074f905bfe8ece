#include "reports/combine_page.h"

#include <string>

#include "core/format.h"
#include "reports/benchmarks.h"
#include "reports/page_charts.h"
#include "reports/svg.h"
#include "reports/tidy_groups.h"

namespace vz {

void write_combine_page(const std::vector<PairsRun>& runs,
                        const std::vector<CombinedLabel>& labels, TextSink& out) {
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                     "<title>VUZAduda combine</title>\n</head>\n<body>\n";
  (void)runs;
  (void)labels;
  page.append("</body>\n</html>\n");
  out.write(page);
}

}  // namespace vz
