/*
 * Decides which sites lie close enough to a surface station of the model file to count as its
 * input. find_roles first settles the unit of the listed positions by trying whether all of them
 * fall inside the grid, and then compares each site with the list in grid coordinates. It stops
 * early, with role empty and unit null, when the list gives nothing to compare. role_note reads
 * the same fields in the same order to word the result.
 */
#include "obs/station_roles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/format.h"

namespace vz {

namespace {

// Fractional grid column or row of a plane position (km) along one axis.
double grid_coordinate(double position_km, float origin_km, float spacing_km) {
  // The first grid point is 1, not 0: with origin 100 km and spacing 4 km, 108 km gives 8 / 4 + 1
  // = 3.
  return (position_km - double(origin_km)) / double(spacing_km) + 1.0;
}

// Whether every listed station lies inside the grid with positions in km
// times `to_km`.
bool all_inside(const Domain& d, const ListedStations& l, double to_km) {
  // Written as a negation so that a NaN spacing is turned down along with zero and negative ones,
  // before anything is divided by it.
  if (!(d.deltax > 0.0f)) return false;
  for (std::size_t k = 0; k < l.x.size(); ++k) {
    const double gx = grid_coordinate(l.x[k] * to_km, d.x0mm5, d.deltax);
    const double gy = grid_coordinate(l.y[k] * to_km, d.y0mm5, d.deltax);
    // NaN positions fail these too.
    if (!(gx >= 0.5 && gx <= d.nx + 0.5 && gy >= 0.5 && gy <= d.ny + 0.5)) return false;
  }
  return true;
}

}  // namespace

RoleFinding find_roles(const Domain& d, const ListedStations& listed, const Array1<float>& ri,
                       const Array1<float>& rj, int nsite) {
  RoleFinding found;
  found.listed = int(std::min(listed.x.size(), listed.y.size()));
  if (found.listed == 0 || listed.x.size() != listed.y.size()) return found;
  found.all_at_origin = true;
  for (std::size_t k = 0; k < listed.x.size(); ++k)
    if (listed.x[k] != 0.0f || listed.y[k] != 0.0f) found.all_at_origin = false;
  if (found.all_at_origin) return found;
  double to_km = 0.0;
  // Kilometres are tried first, so a list that would fit the grid in both units is taken as km.
  if (all_inside(d, listed, 1.0)) {
    found.unit = "km";
    to_km = 1.0;
  } else if (all_inside(d, listed, 0.001)) {
    found.unit = "m";
    to_km = 0.001;
  } else {
    return found;
  }
  found.role.assign(std::size_t(std::max(nsite, 0)), StationRole::independent);
  for (int n = 1; n <= nsite; ++n) {
    for (std::size_t k = 0; k < listed.x.size(); ++k) {
      const double dx = grid_coordinate(listed.x[k] * to_km, d.x0mm5, d.deltax) - ri(n);
      const double dy = grid_coordinate(listed.y[k] * to_km, d.y0mm5, d.deltax) - rj(n);
      // Compares squares, 0.25 being half a cell squared: offsets of 0.3 and 0.3 give 0.18, an
      // input station; 0.4 and 0.4 give 0.32, no match.
      if (dx * dx + dy * dy <= 0.25) {
        found.role[std::size_t(n - 1)] = StationRole::input;
        break;
      }
    }
  }
  return found;
}

std::string role_note(const RoleFinding& found) {
  if (found.listed == 0)
    return "the model file lists no surface station: no station is an input or independent one";
  if (found.all_at_origin)
    return "the model file lists " + int_text(found.listed) +
           " surface stations, every one at 0, 0 (a list not filled in): no station is an input "
           "or independent one";
  if (found.unit == nullptr)
    return "the model file lists " + int_text(found.listed) +
           " surface stations, inside the grid neither in km nor in m: no station is an input "
           "or independent one";
  int input = 0;
  for (StationRole r : found.role) input += r == StationRole::input;
  return "the model file lists " + int_text(found.listed) + " surface stations (positions in " +
         found.unit + "): " + int_text(input) + " of the stations are input stations, " +
         int_text(int(found.role.size()) - input) + " independent";
}

}  // namespace vz
