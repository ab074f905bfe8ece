/*
 * Reads a WRF file through the table of NetCDF functions that netcdf_library supplies. The
 * constructor opens the file and tests it for truncation, and the other methods then work on the
 * id it stored. A caller first has variable() check a name, its type and its dimensions, and
 * passes the result to read_floats or read_text, which do not check these again. Contents the run
 * cannot use end in refuse_file, failing library calls in fail_io with the library's own text.
 */
#include "model/wrf/netcdf_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/failure.h"
#include "core/format.h"
#include "model/wrf/netcdf_library.h"

namespace vz {

NetcdfFile::NetcdfFile(const std::string& path) : name_(path) {
  std::string why;
  nc_ = netcdf_library(why);
  if (nc_ == nullptr)
    fail_io(path, "cannot open WRF file: the NetCDF library cannot be loaded (" + why + ")");
  int id = -1;
  const int status = nc_->open(path.c_str(), NC_NOWRITE, &id);
  if (status != NC_NOERR)
    fail_io(path, std::string("cannot open WRF file (") + nc_->strerror(status) + ")");
  // Stored only after a successful open, and before the size check, which queries the file through
  // it.
  ncid_ = id;
  check_classic_size();
}

namespace {
// Rounds up to a multiple of 4, the alignment of the classic formats: 19 becomes 20, 20 stays 20.
std::uint64_t padded(std::uint64_t n) { return (n + 3) / 4 * 4; }
std::uint64_t type_size(nc_type t) {
  switch (t) {
    case NC_BYTE: case NC_CHAR: case NC_UBYTE: return 1;
    case NC_SHORT: case NC_USHORT: return 2;
    case NC_INT: case NC_UINT: case NC_FLOAT: return 4;
    // In the classic formats this leaves double and the two 64-bit integers.
    default: return 8;
  }
}
}  // namespace

// The NetCDF-3 formats read zeros past the end of a file cut short (a copy
// made while the model still wrote it): its header and the data of its
// times, laid out as the format lays them (the header as small as its
// contents allow), must fit in the file.
void NetcdfFile::check_classic_size() {
  int format = 0;
  // An inquiry that fails in this method ends the check without a verdict; only a size that was
  // worked out refuses the file. Files in other formats, such as those built on HDF5, are not
  // checked.
  if (nc_->inq_format(ncid_, &format) != NC_NOERR) return;
  if (format != NC_FORMAT_CLASSIC && format != NC_FORMAT_64BIT_OFFSET &&
      format != NC_FORMAT_CDF5)
    return;
  const std::uint64_t count = format == NC_FORMAT_CDF5 ? 8 : 4;  // a count's bytes
  const std::uint64_t vsize = format == NC_FORMAT_CDF5 ? 8 : 4;
  // A variable's file offset takes 4 bytes in the classic format and 8 in the other two, whereas
  // counts widen only in CDF5.
  const std::uint64_t begin = format == NC_FORMAT_CLASSIC ? 4 : 8;
  const auto name_bytes = [&](const char* name) { return count + padded(std::strlen(name)); };
  int ndims = 0, nvars = 0, natts = 0, unlimited = -1;
  if (nc_->inq(ncid_, &ndims, &nvars, &natts, &unlimited) != NC_NOERR) return;
  char name[NC_MAX_NAME + 1] = {};
  const auto attributes = [&](int var, int n) {
    // The list's tag and its count, then for each attribute its name, type, count and padded
    // values. A single float named DX takes 8 + 4 + 4 + 4 = 20 bytes in the classic format. On a
    // failed inquiry the smaller sum so far is returned, which can only make the check more
    // lenient.
    std::uint64_t bytes = 4 + count;
    for (int a = 0; a < n; ++a) {
      nc_type type = NC_NAT;
      std::size_t length = 0;
      if (nc_->inq_attname(ncid_, var, a, name) != NC_NOERR ||
          nc_->inq_att(ncid_, var, name, &type, &length) != NC_NOERR)
        return bytes;
      bytes += name_bytes(name) + 4 + count + padded(length * type_size(type));
    }
    return bytes;
  };
  std::uint64_t header = 4 + count + 4 + count;  // magic, numrecs, the dimension list's tag
  for (int d = 0; d < ndims; ++d) {
    std::size_t length = 0;
    if (nc_->inq_dim(ncid_, d, name, &length) != NC_NOERR) return;
    header += name_bytes(name) + count;
  }
  header += attributes(NC_GLOBAL, natts) + 4 + count;
  std::size_t records = 0;
  // unlimited is -1 in a file without a record dimension; records then stays 0 and no dimension id
  // below matches it.
  if (unlimited >= 0 && nc_->inq_dimlen(ncid_, unlimited, &records) != NC_NOERR) return;
  // For a record variable, size is the bytes of one record; for the others, of the whole variable.
  struct Data {
    std::string name;
    std::uint64_t size;
    bool record;
  };
  std::vector<Data> data;
  for (int v = 0; v < nvars; ++v) {
    nc_type type = NC_NAT;
    int vdims = 0, vatts = 0;
    int ids[NC_MAX_VAR_DIMS];
    // The number of dimensions is tested before inq_var, which writes that many ids into the fixed
    // array.
    if (nc_->inq_varndims(ncid_, v, &vdims) != NC_NOERR || vdims > NC_MAX_VAR_DIMS ||
        nc_->inq_var(ncid_, v, name, &type, &vdims, ids, &vatts) != NC_NOERR)
      return;
    header += name_bytes(name) + count + count * std::uint64_t(vdims) + attributes(v, vatts) + 4 +
              vsize + begin;
    std::uint64_t size = type_size(type);
    bool record = false;
    for (int k = 0; k < vdims; ++k) {
      // The record dimension is left out of the product: a float variable (Time, south_north,
      // west_east) of 99 x 99 points has 4 * 9801 = 39204 bytes a record.
      if (ids[k] == unlimited) {
        record = true;
        continue;
      }
      std::size_t length = 0;
      if (nc_->inq_dimlen(ncid_, ids[k], &length) != NC_NOERR) return;
      size *= length;
    }
    data.push_back({name, size, record});
  }
  int record_vars = 0;
  std::uint64_t record_size = 0;
  for (const Data& d : data) record_vars += d.record ? 1 : 0;
  // The format packs the records of a lone record variable without padding: 19 characters a time
  // take 19 bytes, but 20 beside a second record variable.
  for (const Data& d : data)
    if (d.record) record_size += record_vars == 1 ? d.size : padded(d.size);
  std::error_code ec;
  const std::uint64_t have = std::filesystem::file_size(name_, ec);
  if (ec) return;
  // Where each variable's data would end, the fixed ones first, then record by record.
  std::uint64_t at = header;
  for (const Data& d : data)
    if (!d.record) {
      at += padded(d.size);
      if (at > have) refuse_file("cut short: the file of " + int_text(int64_t(have)) +
                                 " bytes ends before the data of the variable " + d.name);
    }
  const std::uint64_t records_at = at;
  if (records == 0 || record_vars == 0) return;
  // The last variable of the last record may end without its padding.
  std::uint64_t slack = 0;
  // The loop leaves the padding of the last record variable, for example 1 byte for 19 characters.
  for (const Data& d : data)
    if (d.record) slack = record_vars == 1 ? 0 : padded(d.size) - d.size;
  if (records_at + std::uint64_t(records) * record_size <= have + slack) return;
  // The first record whose data does not fit, and its variable.
  const std::uint64_t whole = have > records_at ? (have - records_at) / record_size : 0;
  std::uint64_t in_record = records_at + whole * record_size;
  for (const Data& d : data) {
    if (!d.record) continue;
    in_record += record_vars == 1 ? d.size : padded(d.size);
    if (in_record > have + slack)
      refuse_file("cut short: the file of " + int_text(int64_t(have)) + " bytes ends in the data "
                  "of the variable " + d.name + " of output time " + int_text(int64_t(whole) + 1) +
                  " of " + int_text(int64_t(records)));
  }
}

NetcdfFile::~NetcdfFile() {
  // A negative id stands for no open file.
  if (ncid_ >= 0) nc_->close(ncid_);
}

// For a file that can be read but does not suit the run; fail_read is for a library call that
// failed.
void NetcdfFile::refuse_file(std::string_view what) const {
  refuse("WRF file " + name_ + ": " + std::string(what));
}

void NetcdfFile::fail_read(std::string_view what, int status) const {
  fail_io(name_, "cannot read " + std::string(what) + " (" + nc_->strerror(status) + ")");
}

std::size_t NetcdfFile::dimension(const char* dim) const {
  int id = -1;
  if (nc_->inq_dimid(ncid_, dim, &id) != NC_NOERR)
    refuse_file(std::string("no dimension ") + dim + ", which a WRF output file has");
  std::size_t length = 0;
  const int status = nc_->inq_dimlen(ncid_, id, &length);
  if (status != NC_NOERR) fail_read(std::string("the dimension ") + dim, status);
  // For the unlimited dimension this is the number of records written so far, which may be 0;
  // callers test for that.
  return length;
}

bool NetcdfFile::has_attribute(const char* att) const {
  int id = -1;
  // Looks among the global attributes only, and an error of the inquiry counts as absent.
  return nc_->inq_attid(ncid_, NC_GLOBAL, att, &id) == NC_NOERR;
}

double NetcdfFile::number_attribute(const char* att) const {
  nc_type type = NC_NAT;
  std::size_t length = 0;
  if (nc_->inq_att(ncid_, NC_GLOBAL, att, &type, &length) != NC_NOERR)
    refuse_file(std::string("no global attribute ") + att + ", which the grid needs");
  // Text is refused because the library does not convert it to numbers; types above NC_UINT64 are
  // strings and user-defined types.
  if (type == NC_CHAR || type == NC_STRING || type == NC_NAT || type > NC_UINT64 || length != 1)
    refuse_file(std::string("the global attribute ") + att + " is not one number");
  double value = 0.0;
  // Double holds each 32-bit integer and float exactly, which the exact comparisons in grid_wrf
  // depend on.
  const int status = nc_->get_att_double(ncid_, NC_GLOBAL, att, &value);
  if (status != NC_NOERR) fail_read(std::string("the global attribute ") + att, status);
  return value;
}

bool NetcdfFile::has_variable(const char* var) const {
  int id = -1;
  return nc_->inq_varid(ncid_, var, &id) == NC_NOERR;
}

NetcdfFile::Variable NetcdfFile::variable(
    const char* var, const std::vector<std::vector<std::string_view>>& dims, bool text) const {
  Variable v;
  v.name = var;
  if (nc_->inq_varid(ncid_, var, &v.id) != NC_NOERR)
    refuse_file(std::string("no variable ") + var + ", which the run reads");
  nc_type type = NC_NAT;
  int status = nc_->inq_vartype(ncid_, v.id, &type);
  if (status != NC_NOERR) fail_read(std::string("the variable ") + var, status);
  const bool numeric = type >= NC_BYTE && type <= NC_UINT64 && type != NC_CHAR;
  if (text ? type != NC_CHAR : !numeric)
    refuse_file(std::string("the variable ") + var + (text ? " is not text" : " is not numeric"));
  int ndims = 0;
  status = nc_->inq_varndims(ncid_, v.id, &ndims);
  if (status != NC_NOERR) fail_read(std::string("the variable ") + var, status);
  // A scalar variable has no ids, and below it matches only an empty list of dimensions.
  std::vector<int> ids(std::size_t(ndims > 0 ? ndims : 0));
  status = nc_->inq_vardimid(ncid_, v.id, ids.data());
  if (status != NC_NOERR) fail_read(std::string("the variable ") + var, status);
  for (int id : ids) {
    char text[NC_MAX_NAME + 1] = {};
    status = nc_->inq_dimname(ncid_, id, text);
    if (status != NC_NOERR) fail_read(std::string("the dimensions of the variable ") + var, status);
    v.dims.emplace_back(text);
  }
  // Names must agree in order too, slowest dimension first. The caller learns from v.dims which of
  // its layouts matched.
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
  // No return follows, so this call must not come back.
  refuse_file(std::string("the variable ") + var + " has the dimensions (" + have + "), not " +
              expected);
}

void NetcdfFile::read_floats(const Variable& v, const std::vector<std::size_t>& start,
                             const std::vector<std::size_t>& count, std::vector<float>& out) const {
  // start and count need one entry for each dimension of v, in its order. The product sizes the
  // buffer: {1, 99, 99} gives 9801 floats, and an empty count gives 1, right for a scalar.
  std::size_t n = 1;
  for (std::size_t c : count) n *= c;
  out.resize(n);
  read_floats(v, start, count, out.data());
}

void NetcdfFile::read_floats(const Variable& v, const std::vector<std::size_t>& start,
                             const std::vector<std::size_t>& count, float* out) const {
  // The library converts other numeric types to float. out must have room for the product of
  // count, which is not checked here.
  const int status = nc_->get_vara_float(ncid_, v.id, start.data(), count.data(), out);
  if (status != NC_NOERR) fail_read("the variable " + v.name, status);
}

void NetcdfFile::read_text(const Variable& v, const std::vector<std::size_t>& start,
                           const std::vector<std::size_t>& count, std::string& out) const {
  std::size_t n = 1;
  for (std::size_t c : count) n *= c;
  // The library writes no terminator, so the length comes from count alone, and any NULs stored in
  // the file stay in the string.
  out.assign(n, '\0');
  const int status = nc_->get_vara_text(ncid_, v.id, start.data(), count.data(), out.data());
  if (status != NC_NOERR) fail_read("the variable " + v.name, status);
}

}  // namespace vz
