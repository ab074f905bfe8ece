// calmet_write: writes a CALMET file of constant (or gently sloping) fields.
//
//   calmet_write OUT [key=value ...]
//
// The keys, what each means, its unit and default: kHelp below (--help).
#include <iostream>
#include <string>
#include <string_view>

#include "calmet_writer/calmet_writer.h"
#include "core/free_reader.h"

namespace {

// Turns key=value arguments into a CALMET header and a run of hourly records whose fields are
// constant or follow simple slopes. The arguments are scanned first for options, then parsed and
// checked, and only after that is the output file created. The header is written once, before the
// hours; one set of hour buffers is then refilled and written for each stamp. Write errors are
// reported when the file is closed.
const char* const kUsage =
    "usage: calmet_write OUT [key=value ...]\n"
    "keys: nx ny nz dgrid xorg yorg clat clon tlat1 tlat2 pmapm nssta nusta npsta\n"
    "      lcalgrd ncom start hours u v t rh ramp segment dataver axtz irtype rmm ipcode\n"
    "      comlen utmzone utmhem (calmet_write --help says what each means)\n";

// The bracketed defaults are typed by hand: 24 hours, 280 K and 60 percent repeat the initial
// values in main, so a change there needs one here.
const char* const kHelp =
    "usage: calmet_write OUT [key=value ...]\n"
    "Writes the CALMET file OUT: a header, then one record group per hour, every field\n"
    "constant over the grid (or sloping gently, with ramp=1). Keys [defaults]:\n"
    "The grid\n"
    "  nx ny nz      cells along x (east), along y (north), and levels [4 4 2]\n"
    "  dgrid         grid spacing, metres [4000]\n"
    "  xorg yorg     south-west corner of the grid in the projection plane, metres\n"
    "                [-8000 -8000] (UTM: easting and northing, false easting included)\n"
    "  pmapm         projection code: LCC (Lambert conformal) or UTM [LCC]\n"
    "  clat clon     LCC origin: latitude, degrees north, and longitude, degrees east\n"
    "                (west negative) [40 -97]\n"
    "  tlat1 tlat2   LCC true latitudes, degrees north [33 45]\n"
    "  utmzone       a UTM grid in this zone, 1-60; pmapm becomes UTM (0: no UTM) [0]\n"
    "  utmhem        its hemisphere: N or S [N]\n"
    "The header\n"
    "  nssta nusta npsta  surface, upper-air and precipitation stations: the header\n"
    "                carries that many station positions (at 0, 0) of each kind [0 0 0]\n"
    "  lcalgrd       the lcalgrd word as written; odd: the WFACE and T-LEV records\n"
    "                follow in every hour [1]\n"
    "  ncom          comment records [1]\n"
    "  comlen        bytes of each comment record [132]\n"
    "  dataver       dataset version: 2.0 the older layout, 2.1 the newer [2.0]\n"
    "  axtz          2.1 only: the run's base time zone, UTC+hhmm or UTC-hhmm\n"
    "                (hours added to UTC) [UTC-0500]\n"
    "  irtype        2.1 only: run type; 0 winds only (no temperatures, no\n"
    "                two-dimensional fields) [1]\n"
    "The hours\n"
    "  start         the first hour's stamp YYYYJJJHH: year, day of the year, hour\n"
    "                (the hour the record ends, local time) [200501000]\n"
    "  hours         hours written, one after another [24]\n"
    "  u v           wind components along the grid's x and y axes, m/s [2 1]\n"
    "  t             temperature, K; level 1's is also the two-dimensional TEMPK, and\n"
    "                RHO the density of air at 1000 hPa at it [280]\n"
    "  rh            relative humidity, whole percent [60]\n"
    "  ramp          1: u grows 0.1 m/s per cell eastwards, v 0.1 m/s per cell\n"
    "                northwards, t falls 0.5 K per level and rises 0.1 K per hour [0]\n"
    "  rmm ipcode    0: leave the RMM (precipitation) or IPCODE (precipitation code)\n"
    "                records out of every hour [1 1]\n"
    "  segment       largest payload of a record segment, bytes; longer records are\n"
    "                written in continuation segments (0: whole records) [0]\n";

// The type of the target picks the overload, so each key in main is parsed as the type of its
// variable. A false return becomes main's "bad value" message.
bool read_value(std::string_view text, int32_t& v) {
  vz::FreeReader r(text);
  return r.read(v);
}
bool read_value(std::string_view text, float& v) {
  vz::FreeReader r(text);
  return r.read(v);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vz::calmet_writer;
  // A separate pass over the arguments, before the output name is used: "calmet_write out.dat nx=4
  // --help" prints the help and writes nothing. The first argument starting with '-' decides
  // between help and error.
  for (int a = 1; a < argc; ++a) {
    const std::string_view arg(argv[a]);
    if (arg == "-h" || arg == "--help") {
      std::cout << kHelp;
      return 0;
    }
    // Nothing is written under a name that starts with '-' (./-name writes there).
    if (!arg.empty() && arg[0] == '-') {
      std::cerr << "calmet_write: unknown option: " << arg << '\n' << kUsage;
      return 1;
    }
  }
  // Checked after the options, since --help needs no output name.
  if (argc < 2) {
    std::cerr << kUsage;
    return 1;
  }
  Header h;
  // These are kept apart from the header because they describe the hours, or reach the header in
  // another form after parsing, as ncom becomes a list of comments.
  int32_t start = 200501000, hours = 24, ramp = 0, segment = 0, ncom = 1;
  float u = 2.0f, v = 1.0f, t = 280.0f;
  int32_t rh = 60;
  int32_t rmm = 1, ipcode = 1, comlen = 132, utmzone = 0;
  char utmhem = 'N';

  // Starts at 2 because argv[1] is the output name. A key given twice keeps its last value.
  for (int a = 2; a < argc; ++a) {
    const std::string_view arg(argv[a]);
    // Splits at the first '=', so later ones stay part of the value.
    const std::size_t eq = arg.find('=');
    if (eq == std::string_view::npos) {
      std::cerr << "calmet_write: not key=value: " << arg << '\n' << kUsage;
      return 1;
    }
    const std::string_view key = arg.substr(0, eq), val = arg.substr(eq + 1);
    bool ok = true;
    // Text values are stored as given, so ok stays true for them; numbers pass through read_value.
    if (key == "pmapm") h.pmapm = std::string(val);
    else if (key == "nx") ok = read_value(val, h.nx);
    else if (key == "ny") ok = read_value(val, h.ny);
    else if (key == "nz") ok = read_value(val, h.nz);
    else if (key == "dgrid") ok = read_value(val, h.dgrid);
    else if (key == "xorg") ok = read_value(val, h.xorgr);
    else if (key == "yorg") ok = read_value(val, h.yorgr);
    else if (key == "clat") ok = read_value(val, h.clat);
    else if (key == "clon") ok = read_value(val, h.clon);
    else if (key == "tlat1") ok = read_value(val, h.tlat1);
    else if (key == "tlat2") ok = read_value(val, h.tlat2);
    else if (key == "nssta") ok = read_value(val, h.nssta);
    else if (key == "nusta") ok = read_value(val, h.nusta);
    else if (key == "npsta") ok = read_value(val, h.npsta);
    else if (key == "lcalgrd") ok = read_value(val, h.lcalgrd);
    else if (key == "ncom") ok = read_value(val, ncom);
    else if (key == "start") ok = read_value(val, start);
    else if (key == "hours") ok = read_value(val, hours);
    else if (key == "u") ok = read_value(val, u);
    else if (key == "v") ok = read_value(val, v);
    else if (key == "t") ok = read_value(val, t);
    else if (key == "rh") ok = read_value(val, rh);
    else if (key == "ramp") ok = read_value(val, ramp);
    else if (key == "segment") ok = read_value(val, segment);
    else if (key == "dataver") h.dataver = std::string(val);
    else if (key == "axtz") h.axtz = std::string(val);
    else if (key == "irtype") ok = read_value(val, h.irtype);
    else if (key == "rmm") ok = read_value(val, rmm);
    else if (key == "ipcode") ok = read_value(val, ipcode);
    else if (key == "comlen") ok = read_value(val, comlen);
    else if (key == "utmzone") ok = read_value(val, utmzone);
    else if (key == "utmhem") {
      // Exactly one capital letter is accepted; "n" or "North" is a bad value.
      ok = val == "N" || val == "S";
      if (ok) utmhem = val[0];
    }
    else {
      std::cerr << "calmet_write: unknown key: " << key << '\n' << kUsage;
      return 1;
    }
    // One test after the chain serves every key that can fail.
    if (!ok) {
      std::cerr << "calmet_write: bad value for " << key << '\n';
      return 1;
    }
  }
  // Must come before the conversions to std::size_t below, where a negative count would become a
  // huge one. hours=0 passes and gives a file with a header and no hours.
  if (h.nx <= 0 || h.ny <= 0 || h.nz <= 0 || hours < 0 || segment < 0 || ncom < 0 || comlen < 0) {
    std::cerr << "calmet_write: sizes, hours, ncom, comlen and segment must not be negative"
                 " (sizes > 0)\n";
    return 1;
  }
  // Each of the ncom records carries the same text; ncom=0 leaves the list empty.
  h.comments.assign(std::size_t(ncom), "Written by calmet_write");
  h.comment_bytes = std::size_t(comlen);
  h.rmm = rmm != 0;
  h.ipcode = ipcode != 0;
  // Done after the loop so that the order of utmzone, utmhem and pmapm on the command line does
  // not matter: a non-zero zone makes the grid UTM even if pmapm=LCC came later.
  if (utmzone != 0) h.set_utm(utmzone, utmhem);
  // The run's start as the header states it, from the first stamp.
  set_run_period(h, start, hours);

  Options opt;
  // Set before the writer is built, since it takes its options in the constructor.
  opt.segment = std::size_t(segment);
  Writer w(opt);
  if (!w.open(argv[1])) {
    std::cerr << "calmet_write: cannot create " << argv[1] << '\n';
    return 1;
  }
  w.header(h);
  // Each factor is widened before multiplying: 2000 x 2000 x 1000 cells would overflow a 32-bit
  // product.
  const std::size_t nxy = std::size_t(h.nx) * std::size_t(h.ny);
  const std::size_t n = nxy * std::size_t(h.nz);
  Hour hr;
  hr.u.resize(n);
  hr.v.resize(n);
  // Left empty when the header says the file has no temperatures; the loop below tests for that
  // before storing.
  hr.t.resize(h.has_temperatures() ? n : 0);
  // Humidity does not change over the run, so it is filled once, outside the hour loop.
  hr.irh.assign(nxy, rh);
  hr.tempk.resize(nxy);
  hr.rho.resize(nxy);
  int32_t stamp = start;
  for (int32_t step = 0; step < hours; ++step) {
    hr.stamp = stamp;
    for (int k = 0; k < h.nz; ++k)
      for (int j = 0; j < h.ny; ++j)
        for (int i = 0; i < h.nx; ++i) {
          // x varies fastest, then y, then level: on a 4 x 4 grid, i = 1, j = 2, k = 1 is 1 + 4 x
          // (2 + 4 x 1) = 25.
          const std::size_t at = std::size_t(i) + std::size_t(h.nx) * (std::size_t(j) + std::size_t(h.ny) * std::size_t(k));
          // With the default u of 2 m/s, the fourth cell (i = 3) gets 2.3 m/s.
          hr.u[at] = ramp ? u + 0.1f * float(i) : u;
          hr.v[at] = ramp ? v + 0.1f * float(j) : v;
          // The rise follows the hours written, not the hour of the day, so it does not reset at
          // midnight: at step 30 on the second level, 280 - 0.5 + 3.0 = 282.5 K.
          const float tk = ramp ? t - 0.5f * float(k) + 0.1f * float(step) : t;
          if (!hr.t.empty()) hr.t[at] = tk;
          // Uses tk rather than hr.t, so the surface fields are filled even when the file has no
          // temperature levels.
          if (k == 0) {
            // The surface fields of air at 1000 hPa, as a model would give them.
            hr.tempk[at] = tk;
            // Density from the gas law, p / (R T): 100000 / (287.04 x 280) is about 1.244 kg/m3. A
            // temperature of zero or below gives 0 instead of a division by zero or a negative
            // density.
            hr.rho[at] = tk > 0.0f ? float(100000.0 / (287.04 * double(tk))) : 0.0f;
          }
        }
    w.hour(hr);
    // The stamp packs year, day and hour into decimal digits, so adding 1 would not carry from the
    // hour into the day or year.
    stamp = next_hour(stamp);
  }
  // The calls that write the header and hours are not tested one by one; a failure is picked up
  // here and sets the exit status.
  if (!w.close()) {
    std::cerr << "calmet_write: write failed: " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
