#include "obs/row_reports.h"

#include <algorithm>
#include <cmath>

#include "core/calendar.h"
#include "core/fields.h"
#include "core/format.h"
#include "core/numbers.h"
#include "obs/humidity.h"
#include "obs/tarne_section.h"

namespace vz {

namespace {

// Digits alone, exactly n of them, from s at p.
bool digits_at(std::string_view s, std::size_t p, std::size_t n, int32_t& out) {
  if (p + n > s.size()) return false;
  int32_t v = 0;
  for (std::size_t k = p; k < p + n; ++k) {
    if (!is_digit(s[k])) return false;
    v = v * 10 + (s[k] - '0');
  }
  out = v;
  return true;
}

constexpr uint8_t kPickWind = 0, kPickTemperature = 1, kPickHumidity = 2;  // the quantities chosen apart

}  // namespace

RowRules row_rules(const General& g, const Domain& d, const NameIndex& requested) {
  return RowRules{&g, &requested, GridPlacement(d), WindTurn(d), LocalClock(g.itzon)};
}

void RowRules::derive(RowLine& r) {
  const General& g = *general;
  // Minutes 0-29 are filed under the hour, 30-59 under the next.
  const int32_t within = ((r.minutes % 60) + 60) % 60;
  r.hour = (r.minutes - within) / 60 + (within >= 30 ? 1 : 0);
  r.distance = uint8_t(within < 30 ? within : 60 - within);
  const ObsTime& t = clock.at(r.year, r.month, r.day, r.hour);
  r.stamp = t.stamp;
  r.inside = in_period(g, t.stamp);
  if (!r.inside) return;
  const std::string_view nm(r.name, 15);
  r.in_use = !(stations_listed(g) && requested->find(nm) == 0);
  if (!r.in_use) return;
  r.pos = place.at(r.lat, r.lon);
  // A listed station is kept wherever it lies; without a list the box decides.
  r.in_use = stations_listed(g) || inside_box(g, r.pos);
  if (!r.in_use) return;

  ObsRecord& rec = r.record;
  rec.hour_index = hour_index_of(t);
  rec.day_index = day_index_of(g, t);
  ObsValues& v = rec.values;
  const RowValues& in = r.values;
  const auto check = [&](Observed q, float x) {
    if (BoundsTally::outside(q, x)) r.out_of_bounds |= uint8_t(1u << unsigned(q));
  };
  if (in.speed != kMissing) check(Observed::speed, in.speed);
  if (in.direction != kMissing) check(Observed::direction, in.direction);
  // A calm is a speed of 0 whatever the direction says.
  const bool calm = in.speed == 0.0f;
  if (in.speed != kMissing && (in.direction != kMissing || calm)) {
    if (in.direction != kMissing) {
      // TARNE's float order: the speed in m/s, turned.
      const float angle = wind.angle(in.direction, r.lat, r.lon);
      v.u = -in.speed * std::sin(angle);
      v.v = -in.speed * std::cos(angle);
    } else {
      v.u = v.v = 0.0f;
    }
    v.carried |= ObsValues::kU | ObsValues::kV;
  }
  if (in.kelvin != kMissing) {
    v.t = in.kelvin;
    v.carried |= ObsValues::kT;
    check(Observed::temperature, in.kelvin);
  }
  if (in.humidity != kMissing) {
    v.q = in.humidity;
    v.carried |= ObsValues::kQ;
    check(Observed::humidity, in.humidity);
  }
}

void set_station(RowLine& r, std::string_view id) {
  const std::size_t n = std::min<std::size_t>(id.size(), 15);
  std::fill(r.name, r.name + 15, ' ');
  std::copy(id.data(), id.data() + n, r.name);
}

float temperature_c(float v, int32_t code) {
  switch (code) {
    case 2: return (v - 32.0f) * 5.0f * 0.11111111f;
    case 3: return v - 273.15f;
    default: return v;
  }
}

float humidity_or_dewpoint(float own, float tc, float td) {
  if (own != kMissing) return own;
  if (tc == kMissing || td == kMissing) return kMissing;
  return dewpoint_humidity(tc, td);
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool read_iso_time(std::string_view s, bool need_offset, int32_t& year, int32_t& month,
                   int32_t& day, int32_t& minutes, const char*& why) {
  why = "not a time of the form YYYY-MM-DDTHH:MM with an offset from UTC";
  int32_t hh = 0, mm = 0, ss = 0;
  if (!digits_at(s, 0, 4, year) || s.size() < 16 || s[4] != '-' || !digits_at(s, 5, 2, month) ||
      s[7] != '-' || !digits_at(s, 8, 2, day) || (s[10] != 'T' && s[10] != ' ') ||
      !digits_at(s, 11, 2, hh) || s[13] != ':' || !digits_at(s, 14, 2, mm))
    return false;
  std::size_t p = 16;
  if (p < s.size() && s[p] == ':') {
    if (!digits_at(s, p + 1, 2, ss)) return false;
    p += 3;
    if (p < s.size() && s[p] == '.') {  // fractions of a second, not counted
      ++p;
      while (p < s.size() && is_digit(s[p])) ++p;
    }
  }
  if (!valid_monthday(year, month, day) || hh > 23 || mm > 59 || ss > 60) {
    why = "not a valid date and time";
    return false;
  }
  int32_t offset = 0;  // minutes east of UTC
  if (p == s.size()) {
    if (need_offset) {
      why = "a time without an offset from UTC (write Z, +HH:MM or -HH:MM after it)";
      return false;
    }
  } else if (s[p] == 'Z' && p + 1 == s.size()) {
    offset = 0;
  } else if (s[p] == '+' || s[p] == '-') {
    int32_t oh = 0, om = 0;
    const std::string_view rest = s.substr(p + 1);
    const bool ok = (rest.size() == 2 && digits_at(rest, 0, 2, oh)) ||
                    (rest.size() == 4 && digits_at(rest, 0, 2, oh) && digits_at(rest, 2, 2, om)) ||
                    (rest.size() == 5 && digits_at(rest, 0, 2, oh) && rest[2] == ':' &&
                     digits_at(rest, 3, 2, om));
    if (!ok || oh > 23 || om > 59) return false;
    offset = (oh * 60 + om) * (s[p] == '-' ? -1 : 1);
  } else {
    return false;
  }
  minutes = hh * 60 + mm - offset;
  return true;
}

void RowCollector::begin_file(const std::string& name) {
  files_.push_back(name);
  tally_ = FileTally();
  std::fill(left_out_, left_out_ + 6, 0L);
}

void RowCollector::take(const RowLine& r, long number, const std::vector<std::string>& columns) {
  if (r.kind == RowLine::Kind::skipped) return;
  if (r.kind == RowLine::Kind::unread) {
    const std::string column = r.column >= 0 && std::size_t(r.column) < columns.size()
                                   ? columns[std::size_t(r.column)]
                                   : std::string("?");
    refuse("the " + what_ + " " + files_.back() + ", line " + int_text(number) + ", field " +
           column + ": " + r.why);
  }
  tally_.count(r.stamp, r.inside);
  for (unsigned k = 0; r.left_out != 0 && k < 6; ++k) left_out_[k] += (r.left_out >> k) & 1u;
  if (!r.in_use) return;
  const std::string_view nm(r.name, 15);
  // Rows of one station often follow each other (a file a station).
  int32_t site = last_site_ > 0 && std::equal(r.name, r.name + 15, last_name_) ? last_site_
                                                                               : ids_.find(nm);
  if (site == 0) {
    site = int32_t(stations_.size()) + 1;
    ids_.add(nm, site);
    stations_.push_back({std::string(nm), r.pos, r.lat, r.lon});
  }
  last_site_ = site;
  std::copy(r.name, r.name + 15, last_name_);
  Kept k{site, int16_t(r.record.hour_index), int16_t(r.record.day_index), r.record.values,
         r.distance};
  if (r.out_of_bounds != 0) {
    k.note = int32_t(notes_.size());
    notes_.push_back({r.out_of_bounds, int32_t(files_.size() - 1), number, r.year, r.month,
                      r.day, r.hour, r.values});
  }
  kept_.push_back(k);
}

void RowCollector::end_file(Warnings& warnings, bool empty) {
  warn_no_data(warnings, general_, tally_, "the " + what_ + " " + files_.back(), empty, "record");
  std::string counts;
  for (int k = 0; k < 6; ++k)
    if (left_out_[k] > 0)
      counts += (counts.empty() ? "" : ", ") + std::string(kRowQuantities[k]) + " " +
                int_text(left_out_[k]);
  if (!counts.empty())
    warnings.warn(kWarnQuality, "the " + what_ + " " + files_.back() +
                                    " has values that failed a quality check, left out: " + counts);
}

void RowCollector::finish(Console& con, Warnings& warnings, General& g, SiteFields& sites,
                          StatFields& stat) {
  const std::string why = "has no record in the period in the " + what_ +
                          "s (station names match case-sensitively)";
  const int32_t count = int32_t(stations_.size());
  if (count == 0) {
    warn_unseen_listed(warnings, g, sites, NameIndex(), why);
    con.write({"No OBS sites found, STOPPING"});
    std::string files;
    for (const std::string& f : files_) files += (files.empty() ? "" : ", ") + f;
    stop_plain("no station of the " + what_ + "s " + files +
               " is usable: check the station list or sub-region of the control file against "
               "their station names (they match case-sensitively) and the period");
  }
  con.write({"Station Scan found ", count, " stations "});
  alloc_site(sites, count);
  alloc_stat(stat, count, g.mxhr, g.nday, kMissing);
  g.nsite = 0;
  for (const Station& s : stations_)
    append_site(con, g, sites, s.name, s.pos, s.lat, s.lon, what_ + "s");

  // The distance of the value stored so far, by quantity, station, hour and day.
  const std::size_t places = std::size_t(count) * std::size_t(g.mxhr) * std::size_t(g.nday);
  std::vector<uint8_t> best(3 * places, uint8_t(0xff));
  BoundsTally bounds;
  for (const Kept& k : kept_) {
    if (!store_has(stat, k.site, k.hour_index, k.day_index)) continue;
    if (k.note >= 0) {
      const Note& n = notes_[std::size_t(k.note)];
      const auto when = [&] {
        return utc_text(n.year, n.month, n.day, n.hour * 100) + ", line " + int_text(n.line) +
               " of " + files_[std::size_t(n.file)];
      };
      const float checked[4] = {n.read.speed, n.read.direction, n.read.kelvin, n.read.humidity};
      for (unsigned q = 0; q < 4; ++q)
        if (n.out_of_bounds & (1u << q)) bounds.check(k.site, Observed(q), checked[q], when);
    }
    const std::size_t at = (std::size_t(k.site - 1) * std::size_t(g.mxhr) +
                            std::size_t(k.hour_index - 1)) * std::size_t(g.nday) +
                           std::size_t(k.day_index - 1);
    const ObsValues& v = k.values;
    // The nearest report that has it; an equal distance keeps the earlier.
    const auto nearer = [&](uint8_t quantity) {
      uint8_t& b = best[quantity * places + at];
      if (k.distance >= b) return false;
      b = k.distance;
      return true;
    };
    if ((v.carried & ObsValues::kU) && nearer(kPickWind)) {
      stat.uobs(k.site, k.hour_index, k.day_index) = v.u;
      stat.vobs(k.site, k.hour_index, k.day_index) = v.v;
    }
    if ((v.carried & ObsValues::kT) && nearer(kPickTemperature))
      stat.tobs(k.site, k.hour_index, k.day_index) = v.t;
    if ((v.carried & ObsValues::kQ) && nearer(kPickHumidity))
      stat.qobs(k.site, k.hour_index, k.day_index) = v.q;
  }
  std::vector<Kept>().swap(kept_);
  std::vector<Note>().swap(notes_);
  bounds.report(sites, warnings, "check the units in the header of the file");
  warn_unseen_listed(warnings, g, sites, ids_, why);
}

}  // namespace vz
