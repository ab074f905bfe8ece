// The description of an hour's records against the records the writer puts
// in an hour, for the layouts the side-by-side reading takes.
#include "model/calmet/hour_group.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "calmet_files.h"
#include "model/calmet/layout.h"

namespace {

namespace cw = vz::calmet_writer;

// The label a record of the description carries.
std::string label_of(const vz::GroupRecord& r) {
  char label[8];
  switch (r.role) {
    case vz::GroupRole::u: vz::level_label(label, vz::kUWindLabel, r.level); break;
    case vz::GroupRole::v: vz::level_label(label, vz::kVWindLabel, r.level); break;
    case vz::GroupRole::face: vz::level_label(label, vz::kFaceWindLabel, r.level); break;
    case vz::GroupRole::t: vz::level_label(label, vz::kTemperatureLabel, r.level); break;
    case vz::GroupRole::surface: return vz::kSurfaceRecords[r.surface].label;
  }
  return std::string(label, 8);
}

TEST(HourGroup, RecordsOfAnHourAsWritten) {
  for (int nz : {1, 2, 5})
    for (int lcalgrd : {0, 1}) {
      cw::Header h;
      h.nz = nz;
      h.lcalgrd = lcalgrd;
      const std::size_t header_records = mtest::layout_of(h, {}).size();
      const auto written = mtest::layout_of(h, mtest::hours_at({200501000}));
      const std::vector<vz::GroupRecord> group = vz::hour_group(nz, lcalgrd == 1);
      ASSERT_EQ(written.size(), header_records + group.size()) << nz << " levels, " << lcalgrd;
      for (std::size_t i = 0; i < group.size(); ++i) {
        std::string name = written[header_records + i].name;
        name.resize(8, ' ');
        EXPECT_EQ(label_of(group[i]), name) << "record " << i << ", " << nz << " levels";
      }
    }
}

// Only the humidity record is sampled among the surface records, and TEMPK
// and RHO for the surface pressure when asked; only RMM and IPCODE may be
// missing from a newer-layout hour.
TEST(HourGroup, SurfaceRecordsSampledAndOptional) {
  std::string humidity, optional, temperature, density;
  for (const vz::SurfaceRecord& r : vz::kSurfaceRecords) {
    if (r.humidity) humidity += r.label;
    if (r.optional) optional += r.label;
    if (r.pressure == vz::PressurePart::temperature) temperature += r.label;
    if (r.pressure == vz::PressurePart::density) density += r.label;
  }
  EXPECT_EQ(humidity, "IRH     ");
  EXPECT_EQ(optional, "RMM     IPCODE  ");
  EXPECT_EQ(temperature, "TEMPK   ");
  EXPECT_EQ(density, "RHO     ");
}

}  // namespace
