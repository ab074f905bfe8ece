/*
 * Reads observation lines in two ways that must agree. TarneParser::read takes a line by itself,
 * splits it into plain tokens and lets derive work out its time, position and stored values; a
 * line it cannot take is marked to be read in turn. CarriedValues does that reading, falling back
 * on FreeReader, and keeps its values as members from one line to the next. take_plain brings
 * those members up to date after a plain line, and fill passes the leading ones back to a
 * LineFields.
 */
#include "obs/tarne_lines.h"

#include <algorithm>
#include <cmath>

#include "core/failure.h"
#include "core/free_reader.h"
#include "core/numbers.h"
#include "core/missing.h"
#include "obs/plausibility.h"
#include "obs/row_reports.h"

namespace vz {

namespace {

// The values of a plain line's tokens, read as FreeReader reads them; false
// on a value it would refuse (the line is then read in turn and says so).
bool read_plain(const ObsSection& section, const std::string_view* t, int32_t& yr, int32_t& mo,
                int32_t& dy, int32_t& hm, std::string& nm, float& la, float& lo, float* vals) {
  // Elevation and flags are parsed only to find out whether they read; their values are dropped.
  float elevation = 0.0f;
  int32_t flag = 0;
  if (!(parse_int(t[0], yr) && parse_int(t[1], mo) && parse_int(t[2], dy) && parse_int(t[3], hm)))
    return false;
  // Cut or padded to exactly 15 characters, the length derive and fill count on, as LineFields
  // holds the name without an end mark.
  const std::string_view n = t[4].substr(0, 15);
  nm.assign(n.data(), n.size());
  nm.resize(15, ' ');
  if (!(parse_real(t[5], 0, la) && parse_real(t[6], 0, lo) && parse_real(t[7], 0, elevation)))
    return false;
  // Values and flags alternate after the eight leading tokens: with nval 2, the values are tokens
  // 8 and 10 and the flags 9 and 11.
  for (int32_t k = 0; k < section.nval; ++k)
    if (!parse_real(t[8 + 2 * k], 0, vals[k]) || !parse_int(t[9 + 2 * k], flag)) return false;
  return true;
}

std::size_t tokens_wanted(const ObsSection& section) {
  // Eight leading tokens and two per value, so nval 3 wants 14; a negative nval counts as 0.
  return 8 + 2 * std::size_t(std::max<int32_t>(section.nval, 0));
}

// A line's values, converted for the store, and those outside physical
// bounds marked in `outside`, in the order the filling pass checks them.
void store_values(const TarneContext& c, const ObsSection& section, const float* vals,
                  float line_lat, float line_lon, float* obs, uint8_t& outside, float* checked) {
  float speed = kMissing, direction = kMissing, kelvin = kMissing, humidity = kMissing;
  // Holds the 1-based position of each variable in vals, 0 when the section lacks it; hence the -
  // 1 in each lookup.
  const auto& column = section.ifound;
  const auto check = [&](Observed q, float v) {
    if (!BoundsTally::outside(q, v)) return;
    // The mask and checked share one index, the number of the Observed value. Marking a value does
    // not remove it: it still goes into obs.
    outside |= uint8_t(1u << int(q));
    checked[int(q)] = v;
  };
  if (column[kWindSpeed] != 0 && column[kWindDirection] != 0) {
    const float s = vals[column[kWindSpeed] - 1];
    const float d = vals[column[kWindDirection] - 1];
    if (s != kMissing) check(Observed::speed, speed_ms(s, section.vunits[kWindSpeed]));
    if (d != kMissing) check(Observed::direction, d);
    // Speed and direction are checked singly but kept only as a pair, since neither gives a wind
    // component alone.
    if (s != kMissing && d != kMissing) {
      speed = speed_ms(s, section.vunits[kWindSpeed]);
      direction = d;
    }
  }
  if (column[kTemperature] != 0) {
    const float v = vals[column[kTemperature] - 1];
    if (v != kMissing) {
      kelvin = temperature_k(v, section.vunits[kTemperature]);
      check(Observed::temperature, kelvin);
    }
  }
  if (column[kRelHumidity] != 0) {
    const float v = vals[column[kRelHumidity] - 1];
    if (v != kMissing) {
      humidity = humidity_percent(v, section.vunits[kRelHumidity]);
      check(Observed::humidity, humidity);
    }
  }
  float u = kMissing, v = kMissing;
  if (speed != kMissing && direction != kMissing) {
    // This format's float order: the speed in m/s, turned.
    const float angle = c.wind.angle(direction, line_lat, line_lon);
    // The direction is where the wind comes from, hence the minus signs: an angle of three
    // quarters of a turn has sine -1, so 5 m/s gives u = 5 and v about 0.
    u = -speed * std::sin(angle);
    v = -speed * std::cos(angle);
  }
  obs[0] = u;
  obs[1] = v;
  obs[2] = kelvin;
  obs[3] = humidity;
}

// The mixing ratio's values of a line: each present column converted, -999
// kept. A dew point the header's rules dropped has no column here.
void mixing_values(const ObsSection& section, const float* vals, float* mix) {
  const auto& column = section.ifound;
  const auto& units = section.vunits;
  const auto value = [&](ObsVar k) { return column[k] != 0 ? vals[column[k] - 1] : kMissing; };
  const float w = value(kMixRatio), d = value(kDewpoint), p = value(kStnPres);
  mix[0] = w != kMissing ? mixing_ratio_gkg(w, units[kMixRatio]) : kMissing;
  mix[1] = d != kMissing ? temperature_c(d, units[kDewpoint]) : kMissing;
  mix[2] = p != kMissing ? pressure_hpa(p, units[kStnPres]) : kMissing;
}

}  // namespace

void derive(const TarneContext& c, const ObsSection& section, LineFields& f, const float* vals) {
  const General& g = *c.general;
  // The division drops the minutes: 1350 is passed on as hour 13.
  f.t = obs_local_time(f.year, f.month, f.day, f.hhmm / 100, g.itzon);
  const std::string_view nm(f.name, 15);
  f.in_use = !(stations_listed(g) && c.requested->find(nm) == 0);
  if (f.in_use) {
    // Placed only after the name test, so that lines of stations not asked for cost no projection.
    f.pos = c.place.at(f.lat, f.lon);
    // A listed station is kept wherever it lies; without a list the box decides.
    f.in_use = stations_listed(g) || inside_box(g, f.pos);
  }
  f.outside = 0;
  // obs, checked and mix are not touched for a line that is not in use, so in_use must be tested
  // before they are read.
  if (!f.in_use) return;
  store_values(c, section, vals, f.lat, f.lon, f.obs, f.outside, f.checked);
  if (c.mixing_ratio) mixing_values(section, vals, f.mix);
}

bool plain_year_first(std::string_view line) {
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  int32_t v = 0;
  int digits = 0;
  // Nine digits at most keep v within 32 bits. A tenth leaves p on a digit, so the test below
  // fails and the line is read in turn.
  for (; p < end && is_digit(*p) && digits < 9; ++p, ++digits) v = v * 10 + (*p - '0');
  return digits > 0 && (p == end || *p == ' ' || *p == '\t') && v != kTarneMarker;
}

bool TarneParser::read(std::string_view line, TarneLine& r) {
  line = line.substr(0, std::min(kTarneLineWidth, line.size()));
  r.text = line;
  if (!plain_year_first(line)) {
    r.kind = TarneLine::Kind::last;  // read in turn, before anything after it
    return false;
  }
  r.kind = TarneLine::Kind::read;
  if (!have_section) return true;  // the passes refuse it
  const std::size_t nval = std::size_t(std::max<int32_t>(section.nval, 0));
  const std::size_t want = tokens_wanted(section);
  // The buffers only grow and are used again by later lines.
  if (tokens.size() < want) tokens.resize(want);
  if (values.size() < nval) values.resize(nval);
  LineFields& f = r.fields;
  std::string nm;
  if (!split_plain(line, tokens.data(), want) ||
      !read_plain(section, tokens.data(), f.year, f.month, f.day, f.hhmm, nm, f.lat, f.lon,
                  values.data())) {
    // Returns true, unlike the case above: only this line has to wait, and the lines after it can
    // still be parsed.
    r.kind = TarneLine::Kind::in_turn;
    return true;
  }
  std::copy(nm.begin(), nm.end(), f.name);
  derive(context, section, f, values.data());
  return true;
}

// Ignores both results, so it is meant for a line that has already read as plain under the same
// section; values must have room for its nval numbers. Setting first_value leaves the state
// read_first would have left.
void CarriedValues::take_plain(std::string_view line, const ObsSection& section) {
  const std::size_t want = tokens_wanted(section);
  if (tokens.size() < want) tokens.resize(want);
  split_plain(line, tokens.data(), want);
  read_plain(section, tokens.data(), year, month, day, hhmm, name, lat, lon, values.data());
  first_value = year;
}

// Reads the first number alone, since it must be known before the line can be taken as data.
void CarriedValues::read_first(std::string_view line, long number, const std::string& file) {
  std::string_view t;
  if (split_plain(line, &t, 1) && parse_int(t, first_value)) return;
  FreeReader r(line);
  if (!r.read(first_value)) fail_io(file, at_line("read first value", number));
}

// True when the plain way read the line, false when FreeReader had to; a line neither can read
// goes to fail_io.
bool CarriedValues::read_data(std::string_view line, long number, const std::string& file,
                              const ObsSection& section) {
  const std::size_t want = tokens_wanted(section);
  if (tokens.size() < want) tokens.resize(want);
  if (split_plain(line, tokens.data(), want) &&
      read_plain(section, tokens.data(), year, month, day, hhmm, name, lat, lon, values.data()))
    return true;
  float elevation = 0.0f;  // read past: nothing uses it
  int32_t flag = 0;        // read past: nothing uses the flags
  FreeReader r(line);
  bool ok = r.read(year) && r.read(month) && r.read(day) && r.read(hhmm) &&
            r.read_text(name, 15) && r.read(lat) && r.read(lon) && r.read(elevation);
  for (int32_t k = 0; ok && k < section.nval; ++k)
    ok = r.read(values[std::size_t(k)]) && r.read(flag);
  if (!ok) fail_io(file, at_line("read observation data line", number));
  return false;
}

// Copies only the leading fields; time, position and stored values still have to come from derive.
// The name must hold at least 15 characters.
void CarriedValues::fill(LineFields& f) const {
  f.year = year;
  f.month = month;
  f.day = day;
  f.hhmm = hhmm;
  std::copy(name.begin(), name.begin() + 15, f.name);
  f.lat = lat;
  f.lon = lon;
}

}  // namespace vz
