#pragma once
// A NetCDF file open for reading, through the NetCDF C library: its
// dimensions, global attributes and variables by name, and slices of them.
// Every failure names the file and what was read: a part the file lacks or
// has in another shape is refused (exit 1), a read that fails is a read
// error (exit 127). The library is not safe for threads: one thread at a time.
// It is loaded with the first file opened (model/wrf/netcdf_library.h).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

struct NetcdfLibrary;

class NetcdfFile {
 public:
  // Opens path for reading; a file the library cannot open is a read error
  // naming it and the library's reason, a NetCDF-3 file shorter than its
  // header and data need is refused naming the variable it ends in.
  explicit NetcdfFile(const std::string& path);
  ~NetcdfFile();
  NetcdfFile(const NetcdfFile&) = delete;
  NetcdfFile& operator=(const NetcdfFile&) = delete;

  const std::string& name() const { return name_; }

  // The length of a dimension; refused when the file has no dimension of that name.
  std::size_t dimension(const char* dim) const;
  // Whether the file has a global attribute of that name.
  bool has_attribute(const char* att) const;
  // A global attribute of one number; refused when missing, not a number or not one value.
  double number_attribute(const char* att) const;

  // A variable: its id and the names of its dimensions, in order.
  struct Variable {
    int id = -1;
    std::string name;
    std::vector<std::string> dims;
  };
  // Whether the file has a variable of that name.
  bool has_variable(const char* var) const;
  // The variable of that name; refused when missing, when its dimensions are
  // not one of the lists of dims (dimension names, in order), or when it is
  // not of characters (text) or of numbers (otherwise).
  Variable variable(const char* var, const std::vector<std::vector<std::string_view>>& dims,
                    bool text = false) const;

  // Reads the slice start/count of a numeric variable as float into out
  // (resized to the count's product); the same into room for as many.
  void read_floats(const Variable& v, const std::vector<std::size_t>& start,
                   const std::vector<std::size_t>& count, std::vector<float>& out) const;
  void read_floats(const Variable& v, const std::vector<std::size_t>& start,
                   const std::vector<std::size_t>& count, float* out) const;
  // The same as text, for a character variable.
  void read_text(const Variable& v, const std::vector<std::size_t>& start,
                 const std::vector<std::size_t>& count, std::string& out) const;

  // A refusal naming the file: "WRF file <name>: <what>".
  [[noreturn]] void refuse_file(std::string_view what) const;

 private:
  [[noreturn]] void fail_read(std::string_view what, int status) const;
  void check_classic_size();

  const NetcdfLibrary* nc_ = nullptr;  // the library's functions
  std::string name_;
  int ncid_ = -1;
};

}  // namespace vz
