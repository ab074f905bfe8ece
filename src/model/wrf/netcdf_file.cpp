#include "model/wrf/netcdf_file.h"

#include <netcdf.h>

#include <algorithm>
#include <string>

#include "core/failure.h"
#include "core/format.h"

namespace vz {

NetcdfFile::NetcdfFile(const std::string& path) : name_(path) {
  int id = -1;
  const int status = nc_open(path.c_str(), NC_NOWRITE, &id);
  if (status != NC_NOERR)
    fail_io(path, std::string("cannot open WRF file (NetCDF: ") + nc_strerror(status) + ")");
  ncid_ = id;
}

NetcdfFile::~NetcdfFile() {
  if (ncid_ >= 0) nc_close(ncid_);
}

void NetcdfFile::refuse_file(std::string_view what) const {
  refuse("WRF file " + name_ + ": " + std::string(what));
}

void NetcdfFile::fail_read(std::string_view what, int status) const {
  fail_io(name_, "cannot read " + std::string(what) + " (NetCDF: " + nc_strerror(status) + ")");
}

std::size_t NetcdfFile::dimension(const char* dim) const {
  int id = -1;
  if (nc_inq_dimid(ncid_, dim, &id) != NC_NOERR)
    refuse_file(std::string("no dimension ") + dim + ", which a WRF output file has");
  std::size_t length = 0;
  const int status = nc_inq_dimlen(ncid_, id, &length);
  if (status != NC_NOERR) fail_read(std::string("the dimension ") + dim, status);
  return length;
}

bool NetcdfFile::has_attribute(const char* att) const {
  int id = -1;
  return nc_inq_attid(ncid_, NC_GLOBAL, att, &id) == NC_NOERR;
}

double NetcdfFile::number_attribute(const char* att) const {
  nc_type type = NC_NAT;
  std::size_t length = 0;
  if (nc_inq_att(ncid_, NC_GLOBAL, att, &type, &length) != NC_NOERR)
    refuse_file(std::string("no global attribute ") + att + ", which the grid needs");
  if (type == NC_CHAR || type == NC_STRING || type == NC_NAT || type > NC_UINT64 || length != 1)
    refuse_file(std::string("the global attribute ") + att + " is not one number");
  double value = 0.0;
  const int status = nc_get_att_double(ncid_, NC_GLOBAL, att, &value);
  if (status != NC_NOERR) fail_read(std::string("the global attribute ") + att, status);
  return value;
}

bool NetcdfFile::has_variable(const char* var) const {
  int id = -1;
  return nc_inq_varid(ncid_, var, &id) == NC_NOERR;
}

NetcdfFile::Variable NetcdfFile::variable(
    const char* var, const std::vector<std::vector<std::string_view>>& dims, bool text) const {
  Variable v;
  v.name = var;
  if (nc_inq_varid(ncid_, var, &v.id) != NC_NOERR)
    refuse_file(std::string("no variable ") + var + ", which the run reads");
  nc_type type = NC_NAT;
  int status = nc_inq_vartype(ncid_, v.id, &type);
  if (status != NC_NOERR) fail_read(std::string("the variable ") + var, status);
  const bool numeric = type >= NC_BYTE && type <= NC_UINT64 && type != NC_CHAR;
  if (text ? type != NC_CHAR : !numeric)
    refuse_file(std::string("the variable ") + var + (text ? " is not text" : " is not numeric"));
  int ndims = 0;
  status = nc_inq_varndims(ncid_, v.id, &ndims);
  if (status != NC_NOERR) fail_read(std::string("the variable ") + var, status);
  std::vector<int> ids(std::size_t(ndims > 0 ? ndims : 0));
  status = nc_inq_vardimid(ncid_, v.id, ids.data());
  if (status != NC_NOERR) fail_read(std::string("the variable ") + var, status);
  for (int id : ids) {
    char text[NC_MAX_NAME + 1] = {};
    status = nc_inq_dimname(ncid_, id, text);
    if (status != NC_NOERR) fail_read(std::string("the dimensions of the variable ") + var, status);
    v.dims.emplace_back(text);
  }
  for (const std::vector<std::string_view>& want : dims)
    if (want.size() == v.dims.size() &&
        std::equal(want.begin(), want.end(), v.dims.begin(),
                   [](std::string_view a, const std::string& b) { return a == b; }))
      return v;
  std::string have, expected;
  for (const std::string& d : v.dims) have += (have.empty() ? "" : ", ") + d;
  for (const std::vector<std::string_view>& want : dims) {
    std::string one;
    for (std::string_view d : want) one += (one.empty() ? "" : ", ") + std::string(d);
    expected += (expected.empty() ? "(" : " or (") + one + ")";
  }
  refuse_file(std::string("the variable ") + var + " has the dimensions (" + have + "), not " +
              expected);
}

void NetcdfFile::read_floats(const Variable& v, const std::vector<std::size_t>& start,
                             const std::vector<std::size_t>& count, std::vector<float>& out) const {
  std::size_t n = 1;
  for (std::size_t c : count) n *= c;
  out.resize(n);
  read_floats(v, start, count, out.data());
}

void NetcdfFile::read_floats(const Variable& v, const std::vector<std::size_t>& start,
                             const std::vector<std::size_t>& count, float* out) const {
  const int status = nc_get_vara_float(ncid_, v.id, start.data(), count.data(), out);
  if (status != NC_NOERR) fail_read("the variable " + v.name, status);
}

void NetcdfFile::read_text(const Variable& v, const std::vector<std::size_t>& start,
                           const std::vector<std::size_t>& count, std::string& out) const {
  std::size_t n = 1;
  for (std::size_t c : count) n *= c;
  out.assign(n, '\0');
  const int status = nc_get_vara_text(ncid_, v.id, start.data(), count.data(), out.data());
  if (status != NC_NOERR) fail_read("the variable " + v.name, status);
}

}  // namespace vz
