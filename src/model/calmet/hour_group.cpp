/*
 * Lists an hour's records in file order; with nz 2 and lcalgrd that is 6 wind, 2 temperature and
 * 11 two-dimensional records, 19 in all.
 */
#include "model/calmet/hour_group.h"

#include <iterator>

namespace vz {

std::vector<GroupRecord> hour_group(int nz, bool lcalgrd) {
  std::vector<GroupRecord> group;
  for (int k = 1; k <= nz; ++k) {
    group.push_back({GroupRole::u, k, -1});
    group.push_back({GroupRole::v, k, -1});
    if (lcalgrd) group.push_back({GroupRole::face, k, -1});
  }
  if (lcalgrd)
    for (int k = 1; k <= nz; ++k) group.push_back({GroupRole::t, k, -1});
  for (int r = 0; r < int(std::size(kSurfaceRecords)); ++r)
    group.push_back({GroupRole::surface, 0, r});
  return group;
}

}  // namespace vz
