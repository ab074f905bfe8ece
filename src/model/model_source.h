#pragma once
// A model file as the run reads it, whatever its format: the grid with its
// projection, the format's own console lines, and hour after hour the model
// values at the stations. Each format is a source under src/model/<format>/,
// recognised by the first bytes of the file (open_model_source).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/domain.h"

namespace vz {

class Console;
class Warnings;
struct General;
struct MetFields;

// Where a station is sampled: its grid position less half a cell (so that
// cell centres fall on whole numbers), and its level.
struct SamplePoint {
  float ric;  // cell-centre column: fractional grid column - 0.5
  float rjc;  // cell-centre row: fractional grid row - 0.5
  int level;  // grid level 1..nz; any other is not sampled (its values are missing)
};

// One model hour at the points, [0..n-1] for points 1..n; missing (-999)
// where a point lies off the grid's interpolation range or its level.
struct ModelHour {
  int32_t stamp = 0;  // the hour's YYYYJJJHH, local standard time as the file stamps it
  std::vector<float> u, v;  // wind along the grid's x and y axes, m/s (not turned to true east)
  std::vector<float> t;     // temperature, K
  std::vector<float> q;     // relative humidity, percent
  // The mixing ratio (kg/kg) and surface pressure (Pa) of formats that give
  // them (WRF: Q2 and PSFC); empty for the others. The store does not keep them.
  std::vector<float> q2_kgkg, psfc_pa;
  // The model's surface pressure, hPa, when the source was asked for it
  // (ModelSource::sample_surface_pressure); empty otherwise.
  std::vector<float> surface_hpa;
};

// The surface stations a model file lists as those it took in, with their
// positions in the grid's projection plane as the file gives them (in km or
// in m: the file does not say which); empty when it lists none.
struct ListedStations {
  std::vector<float> x, y;  // [0..n-1]: easting and northing of each station
};

class ModelSource {
 public:
  virtual ~ModelSource() = default;

  // The format's name as console lines and refusals give it ("CALMET").
  virtual std::string_view format() const = 0;
  // The file's path.
  virtual const std::string& name() const = 0;

  // The first file of a run: its grid and projection, with the format's own
  // console lines for them (a refusal of a grid the run cannot take among
  // them). The station box's lines follow (model/grid.h).
  virtual Domain set_up_grid(Console& con) = 0;

  // Reads the file up to its first hour for a run on the grid of domain (a
  // file of another grid is refused), to sample the points: met holds the
  // current hour's fields from file to file (created by the first file that
  // has an hour for them); general gives the control file's time zone.
  virtual void begin_hours(Console& con, Warnings& warnings, const General& general,
                           Domain& domain, MetFields& met, std::vector<SamplePoint> points) = 0;

  // The next hour in file order at the points; null at the end of the data.
  // Valid until the next call.
  virtual const ModelHour* next_hour(Console& con) = 0;

  // The surface stations the file's header lists, after begin_hours; a
  // format that lists none gives none.
  virtual ListedStations listed_stations() const { return {}; }

  // Whether an hour of the period that an earlier file of the run gave too
  // is refused (WRF: overlapping restart files are to be chosen, not mixed)
  // rather than taken from the later file with a warning (CALMET).
  virtual bool refuses_repeated_hours() const { return false; }

  // Asks for ModelHour::surface_hpa at the points (the mixing ratio of the
  // tidy outputs), before begin_hours: CALMET from its 2-D density and
  // temperature records, WRF from PSFC.
  void sample_surface_pressure(bool on) { surface_pressure_ = on; }

 protected:
  bool surface_pressure_ = false;  // ModelHour::surface_hpa is asked for
};

// Whether path names a regular file, the only kind whose size the readers
// can check every length against; false with the reason in errno: the
// system's, or EISDIR for a directory and ESPIPE for a pipe or device.
bool regular_file(const std::string& path);

// The source for the file at path, its format chosen by the file's first
// bytes; null, with the reason in errno, when the file cannot be opened for
// reading (it is not a regular file, say). A WRF file that the NetCDF library
// cannot open is a read error naming it (Failure, exit 127).
std::unique_ptr<ModelSource> open_model_source(const std::string& path);

}  // namespace vz
