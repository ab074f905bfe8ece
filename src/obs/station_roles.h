#pragma once
// Which stations fed the model: those the model file lists as its surface
// stations are input stations, the others independent. Only the tidy outputs
// ask, for the statistics of each kind apart.
#include <string>
#include <vector>

#include "core/array.h"
#include "model/domain.h"
#include "model/model_source.h"
#include "stats/period_stats.h"

namespace vz {

struct RoleFinding {
  int listed = 0;              // surface stations the model file lists
  bool all_at_origin = false;  // every one at 0, 0: a list not filled in
  // "km" or "m", the unit that puts them all inside the grid; null: neither.
  const char* unit = nullptr;
  std::vector<StationRole> role;  // [0..nsite-1]; empty without a unit
};

// The role of each of nsite sites at fractional grid positions (ri, rj): an
// input station within half a grid cell of a listed one, else independent.
// The listed positions are taken in km when that puts every one inside the
// grid (within half a cell of its outer points), else in m; when neither
// does, or none is listed, or every one is at 0, 0 (what writers that do not
// fill the list write), no site gets a role.
RoleFinding find_roles(const Domain& d, const ListedStations& listed, const Array1<float>& ri,
                       const Array1<float>& rj, int nsite);

// The standard-error text (after "VUZAduda: ") that says what was found.
std::string role_note(const RoleFinding& found);

}  // namespace vz
