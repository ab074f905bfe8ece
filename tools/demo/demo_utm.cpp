// Writes the UTM demonstration case into a folder: a CALMET file of
// 40 x 30 x 3 cells of 4 km in UTM zone 56 south (the coast near Sydney,
// reaching west over the 150 E zone edge), ten stations, two of them west of
// that edge and so in zone 55 by their longitude, observing over two January
// days in the TARNE format, and its control file. The observed directions are
// the model's grid directions turned back to true north by each station's
// meridian convergence, so a correct run pairs them closely.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calmet_writer/calmet_writer.h"
#include "core/calendar.h"
#include "core/format.h"
#include "model/transverse_mercator.h"

namespace cw = vz::calmet_writer;
using vz::fmt_fixed;
using vz::fmt_int;

namespace {

constexpr int kNx = 40, kNy = 30, kNz = 3;
constexpr float kDx = 4000.0f;                         // metres
constexpr float kX0 = 190000.0f, kY0 = 6180000.0f;     // south-west corner, UTM metres
constexpr int kZone = 56;
constexpr int kYear = 2009, kDay0 = 14;                // 14 January 2009
constexpr int kDays = 2;
constexpr int kItzon = 10;                             // eastern Australian standard time
constexpr float kPi = 3.14159265f;

// A sea breeze: offshore (westerly) at night, onshore (north-easterly) in the
// afternoon, stronger and cooler towards the coast (large i).
float wind_dir(float gi, float gj, int h) {
  return 240.0f - 170.0f * std::fmax(0.0f, std::sin(2 * kPi * (h - 9) / 24.0f)) + 0.4f * gj -
         0.3f * gi;
}
float wind_speed(float gi, int h, int k) {
  return (2.0f + 3.5f * std::fmax(0.0f, std::sin(2 * kPi * (h - 9) / 24.0f)) + 0.05f * gi) *
         (1.0f + 0.2f * (k - 1));
}
float temperature(float gi, float gj, int h, int k, int dd) {
  return 297.0f + 6.0f * std::sin(2 * kPi * (h - 9) / 24.0f) - 0.08f * gi + 0.02f * gj -
         0.6f * (k - 1) + 0.5f * dd;
}
float humidity(float gi, int h) {
  return 60.0f - 18.0f * std::sin(2 * kPi * (h - 9) / 24.0f) + 0.5f * gi;
}

// Deterministic noise in [-1, 1].
float noise(int a, int b, int c) {
  uint32_t x = uint32_t(a) * 2654435761u ^ uint32_t(b) * 40503u ^ uint32_t(c) * 97531u;
  x ^= x >> 15;
  x *= 0x2c1b3c6du;
  x ^= x >> 12;
  return float(x % 20001u) / 10000.0f - 1.0f;
}

struct Station {
  std::string id;
  float lat, lon;
  double ri = 0, rj = 0, gamma = 0;  // grid position and convergence in zone 56
};

std::vector<Station> stations() {
  std::vector<Station> s = {
      {"UT01", -33.95f, 151.17f}, {"UT02", -33.87f, 151.00f}, {"UT03", -33.75f, 150.85f},
      {"UT04", -34.05f, 150.70f}, {"UT05", -33.62f, 150.45f}, {"UT06", -34.20f, 150.30f},
      {"UT07", -33.90f, 150.10f}, {"UT08", -33.70f, 149.95f}, {"UT09", -34.10f, 149.85f},
      {"UT10", -33.80f, 151.28f},
  };
  for (Station& st : s) {
    const vz::PlanePoint p = vz::utm_forward(st.lat, st.lon, kZone, true);
    st.ri = (p.x - kX0) / kDx + 1.0;
    st.rj = (p.y - kY0) / kDx + 1.0;
    st.gamma = p.gamma;
  }
  return s;
}

void write_model(const std::string& path) {
  cw::Header h;
  h.ibyr = kYear;
  h.ibmo = 1;
  h.ibdy = 13;
  h.ibhr = 22;
  h.ibtzm = -kItzon;
  h.irlg = 24 * kDays + 3;
  h.nx = kNx;
  h.ny = kNy;
  h.nz = kNz;
  h.dgrid = kDx;
  h.xorgr = kX0;
  h.yorgr = kY0;
  h.nssta = 10;
  h.nusta = 1;
  h.pmapm = "UTM";
  h.datumm = "WGS-84";
  h.utmhem = {{'S', ' ', ' ', ' '}};
  h.iutmznm = kZone;
  h.clat = 0.0f;
  h.clon = 0.0f;
  h.tlat1 = 0.0f;
  h.tlat2 = 0.0f;
  h.comments = {"UTM demonstration case for VUZAduda: zone 56 south, two January days"};
  h.zface = {0.0f, 20.0f, 80.0f, 180.0f};
  cw::Writer w;
  if (!w.open(path)) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    std::exit(1);
  }
  w.header(h);
  int32_t stamp = vz::make_stamp(kYear, kDay0 - 1, 22);
  for (int n = 0; n < 24 * kDays + 3; ++n, stamp = cw::next_hour(stamp)) {
    const int hr = vz::stamp_hour(stamp), dd = vz::stamp_day(stamp) - kDay0;
    cw::Hour hour;
    hour.stamp = stamp;
    const std::size_t n2 = std::size_t(kNx) * kNy;
    hour.u.resize(n2 * kNz);
    hour.v.resize(n2 * kNz);
    hour.t.resize(n2 * kNz);
    hour.irh.resize(n2);
    hour.tempk.resize(n2);
    hour.rho.resize(n2);
    for (int k = 1; k <= kNz; ++k)
      for (int j = 1; j <= kNy; ++j)
        for (int i = 1; i <= kNx; ++i) {
          const std::size_t p = std::size_t(i - 1) + std::size_t(kNx) * (j - 1) + n2 * (k - 1);
          const float d = wind_dir(float(i), float(j), hr) / 57.29578f;
          const float s = wind_speed(float(i), hr, k);
          hour.u[p] = -s * std::sin(d);
          hour.v[p] = -s * std::cos(d);
          hour.t[p] = temperature(float(i), float(j), hr, k, dd);
          if (k == 1) {
            hour.irh[p] = int32_t(std::lround(std::fmin(100.0f, humidity(float(i), hr))));
            // The surface temperature, and the density of air at 1010 hPa at it.
            hour.tempk[p] = hour.t[p];
            hour.rho[p] = float(101000.0 / (287.04 * double(hour.t[p])));
          }
        }
    w.hour(hour);
  }
  if (!w.close()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// One metric section; every station every hour from one before the period
// to one after it, directions from true north.
void write_observations(const std::string& path, const std::vector<Station>& st) {
  std::ofstream f(path, std::ios::binary);
  f << "999999  section header\n4\nWINDSPEED m/s\nWIND_DIRECTION deg\nTEMPERATURE C\n"
       "REL_HUMIDITY %\n";
  for (int n = -1; n <= 24 * kDays; ++n) {
    const int day = kDay0 + (n + 24) / 24 - 1, hr = (n + 24) % 24;
    const vz::LocalTime u = vz::shift_to_local(kYear, day, hr, -kItzon);
    const int md = vz::caldate(u.year, u.day);
    for (std::size_t k = 0; k < st.size(); ++k) {
      const int sn = int(k) + 1;
      // Cell centres sit half a cell inside the corner points.
      const float gi = float(st[k].ri) - 0.5f, gj = float(st[k].rj) - 0.5f;
      const float speed = std::fmax(0.0f, wind_speed(gi, hr, 1) + 0.5f * noise(sn, day, hr));
      float dir = wind_dir(gi, gj, hr) + float(st[k].gamma) + 15.0f * noise(sn, hr, day + 3);
      dir = std::fmod(dir + 720.0f, 360.0f);
      if (dir < 0.5f) dir = 360.0f;
      const float tc = temperature(gi, gj, hr, 1, day - kDay0) - 273.15f + noise(sn, hr, 9);
      const float rh = std::fmin(100.0f, humidity(gi, hr) + 5.0f * noise(sn, day, hr + 5));
      f << fmt_int(u.year, 4) << " " << fmt_int(md / 100, 2) << " " << fmt_int(md % 100, 2) << " "
        << fmt_int(u.hour * 100, 4, 4) << " " << st[k].id << " " << fmt_fixed(st[k].lat, 8, 4)
        << " " << fmt_fixed(st[k].lon, 9, 4) << " " << fmt_fixed(20.0f * float(sn), 6, 1) << " "
        << fmt_fixed(speed, 6, 2) << " 0 " << fmt_fixed(dir, 6, 1) << " 0 "
        << fmt_fixed(tc, 7, 2) << " 0 " << fmt_fixed(rh, 7, 1) << " 0\n";
    }
  }
}

std::string cline(const std::string& label, const std::string& value) {
  std::string l = label;
  l.resize(20, ' ');
  return l + value + "\n";
}

void write_control(const std::string& path) {
  std::ofstream c(path, std::ios::binary);
  c << cline("Run note", "VUZAduda demo, UTM zone 56 south") << cline("Hourly stats", "out/utm_hourly.csv")
    << cline("Daily summary", "out/utm_daily.csv") << cline("Station stats", "out/utm_station.csv")
    << cline("Pairs file", "out/utm_pairs.csv") << cline("Obs format", "TARNE")
    << cline("Obs file", "obs_utm.txt") << cline("Begin (local)", "2009 1 14 0")
    << cline("End (local)", "2009 1 15 23") << cline("Time zone", std::to_string(kItzon))
    << cline("Stations", "0") << "calmet_utm.dat\n";
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: vz_demo_utm <folder>\n  writes the UTM demonstration case\n";
  if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
    std::fputs(usage, stdout);
    return 0;
  }
  // As for vz_demo: a name starting with '-' is a mistyped option, not a
  // folder (./-name writes there).
  if (argc == 2 && (argv[1][0] == '-' || argv[1][0] == '\0'))
    std::fprintf(stderr, "vz_demo_utm: not a folder name: '%s'\n", argv[1]);
  if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
    std::fputs(usage, stderr);
    return 1;
  }
  const std::string dir = argv[1];
  std::filesystem::create_directories(dir + "/out");
  const std::vector<Station> st = stations();
  write_model(dir + "/calmet_utm.dat");
  write_observations(dir + "/obs_utm.txt", st);
  write_control(dir + "/demo_utm.inp");
  std::printf("UTM demo case written to %s\n", dir.c_str());
  return 0;
}
