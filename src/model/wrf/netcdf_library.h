#pragma once
// The NetCDF C library, loaded when the first WRF file is opened rather than
// linked into the program: it brings some forty shared libraries (HDF5,
// curl, TLS) whose loading would add about ten milliseconds and several MB
// to every run, CALMET runs included. The functions have the library's own
// types (netcdf.h).
#include <netcdf.h>

#include <string>

namespace vz {

struct NetcdfLibrary {
  decltype(&::nc_open) open;
  decltype(&::nc_close) close;
  decltype(&::nc_strerror) strerror;
  decltype(&::nc_inq) inq;
  decltype(&::nc_inq_format) inq_format;
  decltype(&::nc_inq_dim) inq_dim;
  decltype(&::nc_inq_dimid) inq_dimid;
  decltype(&::nc_inq_dimlen) inq_dimlen;
  decltype(&::nc_inq_dimname) inq_dimname;
  decltype(&::nc_inq_att) inq_att;
  decltype(&::nc_inq_attid) inq_attid;
  decltype(&::nc_inq_attname) inq_attname;
  decltype(&::nc_get_att_double) get_att_double;
  decltype(&::nc_inq_var) inq_var;
  decltype(&::nc_inq_varid) inq_varid;
  decltype(&::nc_inq_vartype) inq_vartype;
  decltype(&::nc_inq_varndims) inq_varndims;
  decltype(&::nc_inq_vardimid) inq_vardimid;
  decltype(&::nc_get_vara_float) get_vara_float;
  decltype(&::nc_get_vara_text) get_vara_text;
};

// The library, loaded on the first call (the dynamic loader keeps it for the
// process); null, with why set to the loader's reason, when it cannot be.
const NetcdfLibrary* netcdf_library(std::string& why);

}  // namespace vz
