#include "model/wrf/netcdf_library.h"

#include <dlfcn.h>

#include <mutex>

namespace vz {

namespace {

// The library's file name as the build found it, and the unversioned name
// of the development package as a second choice.
#ifndef VZ_NETCDF_SONAME
#define VZ_NETCDF_SONAME "libnetcdf.so"
#endif

struct Loaded {
  NetcdfLibrary functions{};
  bool ok = false;
  std::string why;
};

template <typename F>
bool bind(void* handle, const char* name, F& f, std::string& why) {
  f = reinterpret_cast<F>(dlsym(handle, name));
  if (f == nullptr) why = std::string("no function ") + name + " in the NetCDF library";
  return f != nullptr;
}

Loaded load() {
  Loaded l;
  void* handle = dlopen(VZ_NETCDF_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) handle = dlopen("libnetcdf.so", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    l.why = reason != nullptr ? reason : "cannot load " VZ_NETCDF_SONAME;
    return l;
  }
  NetcdfLibrary& f = l.functions;
  l.ok = bind(handle, "nc_open", f.open, l.why) && bind(handle, "nc_close", f.close, l.why) &&
         bind(handle, "nc_strerror", f.strerror, l.why) && bind(handle, "nc_inq", f.inq, l.why) &&
         bind(handle, "nc_inq_format", f.inq_format, l.why) &&
         bind(handle, "nc_inq_dim", f.inq_dim, l.why) &&
         bind(handle, "nc_inq_dimid", f.inq_dimid, l.why) &&
         bind(handle, "nc_inq_dimlen", f.inq_dimlen, l.why) &&
         bind(handle, "nc_inq_dimname", f.inq_dimname, l.why) &&
         bind(handle, "nc_inq_att", f.inq_att, l.why) &&
         bind(handle, "nc_inq_attid", f.inq_attid, l.why) &&
         bind(handle, "nc_inq_attname", f.inq_attname, l.why) &&
         bind(handle, "nc_get_att_double", f.get_att_double, l.why) &&
         bind(handle, "nc_inq_var", f.inq_var, l.why) &&
         bind(handle, "nc_inq_varid", f.inq_varid, l.why) &&
         bind(handle, "nc_inq_vartype", f.inq_vartype, l.why) &&
         bind(handle, "nc_inq_varndims", f.inq_varndims, l.why) &&
         bind(handle, "nc_inq_vardimid", f.inq_vardimid, l.why) &&
         bind(handle, "nc_get_vara_float", f.get_vara_float, l.why) &&
         bind(handle, "nc_get_vara_text", f.get_vara_text, l.why);
  return l;
}

}  // namespace

const NetcdfLibrary* netcdf_library(std::string& why) {
  // Loaded once for the process, like a linked library; the WRF files are
  // opened on the main thread, the once-flag keeps a second caller safe.
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] { loaded = load(); });
  why = loaded.why;
  return loaded.ok ? &loaded.functions : nullptr;
}

}  // namespace vz
