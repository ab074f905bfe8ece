#pragma once
// A WRF output file (wrfout, NetCDF) as a model source: the grid of its
// global attributes placed from XLAT/XLONG (model/wrf/grid), then its whole
// output hours in time order, U10, V10, T2 and the relative humidity of Q2,
// PSFC and T2 at the points, read one time slice at a time.
#include <memory>
#include <string>
#include <string_view>

#include "model/model_source.h"

namespace vz {

// The kind of warning about output times that are not whole hours (skipped).
inline constexpr std::string_view kWarnWrfTimes = "WRF output time not on the hour";

// The WRF source for the file at path; a file the NetCDF library cannot
// open is a read error naming it.
std::unique_ptr<ModelSource> open_wrf_source(const std::string& path);

// Whether the first bytes (size of them) are a NetCDF signature: CDF with
// version 1, 2 or 5, or the HDF5 signature of NetCDF-4.
bool netcdf_signature(const unsigned char* bytes, std::size_t size);

}  // namespace vz
