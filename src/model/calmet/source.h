#pragma once
// A CALMET file as a model source: the grid set-up of the header
// (grid_calmet, report_grid), then the hours, the first read by the hourly
// reader and, when it allows, the later ones side by side (HourScan).
#include <memory>
#include <string>

#include "model/model_source.h"

namespace vz {

// The CALMET source for the file at path; null, with the reason in errno,
// when it cannot be opened.
std::unique_ptr<ModelSource> open_calmet_source(const std::string& path);

}  // namespace vz
