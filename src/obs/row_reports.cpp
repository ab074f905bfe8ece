/*
 * Turns the rows of observation files into a store of one value per quantity, station and hour.
 * RowRules::derive works out a row's hour, distance, position and wind components from that row
 * alone, so copies of the rules can serve rows side by side. RowCollector then takes the rows in
 * order, numbers the stations and keeps for each quantity the report nearest the hour. The calls
 * go begin_file, take for each row, end_file, and after the last file finish, which sizes the site
 * table and the store by the stations found and copies the chosen values in.
 */
#include "obs/row_reports.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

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
  // On failure out keeps its old value. The length test comes first so that the loop can't read
  // past the end of s.
  if (p + n > s.size()) return false;
  int32_t v = 0;
  for (std::size_t k = p; k < p + n; ++k) {
    if (!is_digit(s[k])) return false;
    v = v * 10 + (s[k] - '0');
  }
  out = v;
  return true;
}

// Both sets index an array called best, the first in Slot and the second in MixingSlot, so 0 means
// wind in one and dew point in the other.
constexpr uint8_t kPickWind = 0, kPickTemperature = 1, kPickHumidity = 2;  // the quantities chosen apart
constexpr uint8_t kPickDewPoint = 0, kPickPressure = 1;  // the same of MixingSlot

}  // namespace

// The rules keep pointers to g and requested, so both must outlive every copy. The trailing values
// start the position cache as empty, in the order the fields are declared.
RowRules row_rules(const General& g, const Domain& d, const NameIndex& requested) {
  return RowRules{&g, &requested, GridPlacement(d), WindTurn(d), LocalClock(g.itzon),
                  0,  0,          false,            {0, 0}};
}

GridPos RowRules::position(float lat, float lon) {
  const uint32_t a = std::bit_cast<uint32_t>(lat), b = std::bit_cast<uint32_t>(lon);
  // Until placed is set, the zeros in last_lat and last_lon are no position, so a first row at 0,
  // 0 is still projected.
  if (!placed || a != last_lat || b != last_lon) {
    last_pos = place.at(lat, lon);
    last_lat = a;
    last_lon = b;
    placed = true;
  }
  return last_pos;
}

// Each early return leaves the later fields unset: the stamp and inside hold for every report, pos
// only for a row that passed the list, and the record only when in_use is true.
void RowRules::derive(RowLine& r) {
  const General& g = *general;
  // Minutes 0-29 are filed under the hour, 30-59 under the next.
  const int32_t within = ((r.minutes % 60) + 60) % 60;
  // Taking within off first makes the division exact for negative minutes too. Minutes 1425
  // (23:45) give within 45, hour 23 + 1 = 24 and distance 15; minutes -20 give within 40, hour -1
  // + 1 = 0 and distance 20.
  r.hour = (r.minutes - within) / 60 + (within >= 30 ? 1 : 0);
  r.distance = uint8_t(within < 30 ? within : 60 - within);
  const ObsTime& t = clock.at(r.year, r.month, r.day, r.hour);
  r.stamp = t.stamp;
  r.inside = in_period(g, t.stamp);
  if (!r.inside) return;
  const std::string_view nm(r.name, 15);
  // Positions in the index count from 1, so 0 means the name isn't listed. This comes before the
  // projection, which unlisted rows then don't pay for.
  r.in_use = !(stations_listed(g) && requested->find(nm) == 0);
  if (!r.in_use) return;
  r.pos = position(r.lat, r.lon);
  // A listed station is kept wherever it lies; without a list the box decides.
  r.in_use = stations_listed(g) || inside_box(g, r.pos);
  if (!r.in_use) return;

  ObsRecord& rec = r.record;
  rec.hour_index = hour_index_of(t);
  rec.day_index = day_index_of(g, t);
  ObsValues& v = rec.values;
  const RowValues& in = r.values;
  // Only marks the bit. The value is still carried and stored, and finish makes the warning from
  // the mark.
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
      // The direction is where the wind comes from, hence the minus signs: at angle 0 a speed of 5
      // gives u = 0 and v = -5.
      v.u = -in.speed * std::sin(angle);
      v.v = -in.speed * std::cos(angle);
    } else {
      // A calm without a direction still counts as a wind report, with both components 0 rather
      // than missing.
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
  // The mixing ratio's, stored only when the store has its arrays.
  if (r.dew_c != kMissing) {
    v.d = r.dew_c;
    v.carried |= ObsValues::kD;
  }
  if (r.station_hpa != kMissing) {
    v.p = r.station_hpa;
    v.carried |= ObsValues::kP;
  }
}

// Ids that agree in their first 15 characters become one station. The name has no closing zero, so
// readers must take exactly 15 characters.
void set_station(RowLine& r, std::string_view id) {
  const std::size_t n = std::min<std::size_t>(id.size(), 15);
  std::fill(r.name, r.name + 15, ' ');
  std::copy(id.data(), id.data() + n, r.name);
}

// kMissing isn't tested here and would be converted like a number, so the caller must check first.
// With code 2, 212 becomes 180 * 5 * 0.11111111, about 100.
float temperature_c(float v, int32_t code) {
  switch (code) {
    case 2: return (v - 32.0f) * 5.0f * 0.11111111f;
    case 3: return v - 273.15f;
    default: return v;
  }
}

// Both temperatures are tested so that kMissing never enters the dew point formula as if it were a
// reading.
float humidity_or_dewpoint(float own, float tc, float td) {
  if (own != kMissing) return own;
  if (tc == kMissing || td == kMissing) return kMissing;
  return dewpoint_humidity(tc, td);
}

// The result is a view into the caller's text and lives no longer than it. Text of blanks and tabs
// alone gives an empty view; other white space, such as a carriage return, stays.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The date is not moved when the offset crosses midnight; the minutes carry it instead.
// 2024-03-01T00:30+02:00 gives 1 March with minutes -90, which derive files under hour -1. On
// false the outputs may be partly overwritten.
bool read_iso_time(std::string_view s, bool need_offset, int32_t& year, int32_t& month,
                   int32_t& day, int32_t& minutes, const char*& why) {
  // Set before any test, so the plain returns below carry this reason. It is set on success too,
  // so why means something only after false.
  why = "not a time of the form YYYY-MM-DDTHH:MM with an offset from UTC";
  int32_t hh = 0, mm = 0, ss = 0;
  // The size test must stand before the first s[4]: the tests run left to right, and the later
  // ones index up to s[13] directly.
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
  // Second 60 is let through for leap seconds. The date is checked as written, before the offset
  // is applied.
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
    // The length picks the form: 05, 0530 or 05:30. Anything left over after the offset changes
    // the length and so fails.
    const bool ok = (rest.size() == 2 && digits_at(rest, 0, 2, oh)) ||
                    (rest.size() == 4 && digits_at(rest, 0, 2, oh) && digits_at(rest, 2, 2, om)) ||
                    (rest.size() == 5 && digits_at(rest, 0, 2, oh) && rest[2] == ':' &&
                     digits_at(rest, 3, 2, om));
    if (!ok || oh > 23 || om > 59) return false;
    offset = (oh * 60 + om) * (s[p] == '-' ? -1 : 1);
  } else {
    return false;
  }
  // East of UTC is ahead of it, so the offset is subtracted: 10:00+05:30 is 600 - 330 = 270, or
  // 04:30 UTC.
  minutes = hh * 60 + mm - offset;
  return true;
}

// Must come before the file's first take, which names the file by files_.back(). Only the tally
// and the left-out counts start anew; stations, chosen values and notes run on over the files.
void RowCollector::begin_file(const std::string& name) {
  files_.push_back(name);
  tally_ = FileTally();
  std::fill(left_out_, left_out_ + 6, 0L);
}

RowCollector::NameKey RowCollector::key_of(const char* name) {
  // The second word as bytes 8-14 and a zero, from one load of bytes 7-14:
  // seven bytes copied into a zeroed word are read back slowly, after the
  // stores that made them.
  NameKey k;
  uint64_t tail = 0;
  std::memcpy(&k.a, name, 8);
  std::memcpy(&tail, name + 7, 8);
  if constexpr (std::endian::native == std::endian::little) {
    // Byte 7 is already in the first word and sits lowest here; the shift drops it and leaves a
    // zero on top.
    k.b = tail >> 8;
  } else {
    k.b = 0;
    std::memcpy(&k.b, name + 8, 7);
  }
  return k;
}

// Every row in use looks its station up here, on the taking thread: a flat
// table of two-word keys is several times cheaper than the name index.
int32_t RowCollector::site_of(const RowLine& r) {
  const NameKey key = key_of(r.name);
  // Rows of one station often follow each other (a file a station).
  if (last_site_ > 0 && key == last_key_) return last_site_;
  // Or the station first seen after it: a table in time order gives each
  // hour's stations in the same order, and the look-up below costs a miss
  // in the table for nearly every row.
  if (last_site_ > 0 && std::size_t(last_site_) < keys_.size() &&
      keys_[std::size_t(last_site_)] == key) {
    last_key_ = key;
    return ++last_site_;
  }
  // The same formula is used when the table grows below; the two must stay alike, or stations
  // already placed would no longer be found. The mask takes low bits, so the high ones are folded
  // down.
  uint64_t h = (key.a ^ (key.b * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull;
  h ^= h >> 32;
  std::size_t mask = table_.size() - 1;
  std::size_t i = table_.empty() ? 0 : std::size_t(h) & mask;
  if (!table_.empty()) {
    // Ends because the table is at most half full. On a new name, i is left at the empty slot
    // where it belongs.
    for (;; i = (i + 1) & mask) {
      const NameSlot& s = table_[i];
      if (s.site == 0) break;
      if (s.key == key) {
        last_site_ = s.site;
        last_key_ = key;
        return s.site;
      }
    }
  }
  const std::string_view nm(r.name, 15);
  const int32_t site = int32_t(stations_.size()) + 1;
  ids_.add(nm, site);
  // The position is that of the station's first row in use; later rows of the same name don't
  // change it.
  stations_.push_back({std::string(nm), r.pos, r.lat, r.lon,
                       std::vector<int32_t>(std::size_t(std::max(general_.nday, 0)), -1)});
  // The first station makes 64 slots; the 33rd, as 66 > 64, makes bit_ceil(132) = 256.
  if (2 * std::size_t(site) > table_.size()) {
    // Grown to stay at most half full, every station placed anew.
    std::vector<NameSlot> grown(std::bit_ceil(std::max<std::size_t>(64, 4 * std::size_t(site))));
    mask = grown.size() - 1;
    for (const NameSlot& s : table_) {
      if (s.site == 0) continue;
      uint64_t sh = (s.key.a ^ (s.key.b * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull;
      sh ^= sh >> 32;
      std::size_t j = std::size_t(sh) & mask;
      while (grown[j].site != 0) j = (j + 1) & mask;
      grown[j] = s;
    }
    table_.swap(grown);
    // The slot found earlier belonged to the old table, so the new station is probed for again.
    i = std::size_t(h) & mask;
    while (table_[i].site != 0) i = (i + 1) & mask;
  }
  table_[i] = {key, site};
  keys_.push_back(key);
  last_site_ = site;
  last_key_ = key;
  return site;
}

// Rows must come in file order, since station numbers and the choice between equal distances
// depend on it.
void RowCollector::take(const RowLine& r, long number, const std::vector<std::string>& columns) {
  if (r.kind == RowLine::Kind::skipped) return;
  if (r.kind == RowLine::Kind::unread) {
    const std::string column = r.column >= 0 && std::size_t(r.column) < columns.size()
                                   ? columns[std::size_t(r.column)]
                                   : std::string("?");
    refuse("the " + what_ + " " + files_.back() + ", line " + int_text(number) + ", field " +
           column + ": " + r.why);
  }
  // Reports outside the period are tallied too, so that end_file can tell a file without data for
  // the period from an empty one.
  tally_.count(r.stamp, r.inside);
  if (!r.in_use) return;
  // Only the values the run would have used are counted as left out.
  for (unsigned k = 0; r.left_out != 0 && k < 6; ++k) left_out_[k] += (r.left_out >> k) & 1u;
  const int32_t site = site_of(r);
  const int32_t hour = r.record.hour_index, day = r.record.day_index;
  // Kept for finish, because the site table that the warnings refer to doesn't exist yet.
  if (r.out_of_bounds != 0)
    notes_.push_back({r.out_of_bounds, site, hour, day, int32_t(files_.size() - 1), number,
                      r.year, r.month, r.day, r.hour, r.values});
  // Outside the store: nothing to choose (the station is counted all the same).
  if (hour < 1 || hour > general_.mxhr || day < 1 || day > general_.nday) return;
  int32_t& block = stations_[std::size_t(site - 1)].days[std::size_t(day - 1)];
  // A day's hours are made only at its first report. Both vectors grow together, so one block
  // number serves days_ and mixing_.
  if (block < 0) {
    block = int32_t(days_.size());
    days_.push_back(std::make_unique<Slot[]>(std::size_t(general_.mxhr)));
    if (mixing_ratio_) mixing_.push_back(std::make_unique<MixingSlot[]>(std::size_t(general_.mxhr)));
  }
  Slot& slot = days_[std::size_t(block)][std::size_t(hour - 1)];
  const ObsValues& v = r.record.values;
  // The nearest report that has it; an equal distance keeps the earlier.
  const auto nearer_in = [&](uint8_t* best, uint8_t quantity) {
    // Distances are at most 30, so the first report beats the starting 0xff. Reports at 11:50 and
    // 12:10 both lie 10 from 12:00, and the one taken first stays.
    if (r.distance >= best[quantity]) return false;
    best[quantity] = r.distance;
    return true;
  };
  const auto nearer = [&](uint8_t quantity) { return nearer_in(slot.best, quantity); };
  // The carried bit is tested first because nearer records the distance: a row without the value
  // would otherwise shut out a farther one that has it. Both components come from one report, as
  // derive sets their bits together.
  if ((v.carried & ObsValues::kU) && nearer(kPickWind)) {
    slot.u = v.u;
    slot.v = v.v;
  }
  if ((v.carried & ObsValues::kT) && nearer(kPickTemperature)) slot.t = v.t;
  if ((v.carried & ObsValues::kQ) && nearer(kPickHumidity)) slot.q = v.q;
  if (!mixing_ratio_ || !(v.carried & (ObsValues::kD | ObsValues::kP))) return;
  MixingSlot& mix = mixing_[std::size_t(block)][std::size_t(hour - 1)];
  if ((v.carried & ObsValues::kD) && nearer_in(mix.best, kPickDewPoint)) mix.d = v.d;
  if ((v.carried & ObsValues::kP) && nearer_in(mix.best, kPickPressure)) mix.p = v.p;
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
  // Without a station there is nothing to size the store by. The warning goes out first, as the
  // run ends here.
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
  // append_site counts up from here, so going through stations_ in order gives each station the
  // number site_of gave it, which the notes and the loops below rely on.
  g.nsite = 0;
  for (const Station& s : stations_)
    append_site(con, g, sites, s.name, s.pos, s.lat, s.lon, what_ + "s");

  // A value outside its bounds is counted in the order of the rows, as
  // the store takes them.
  BoundsTally bounds;
  for (const Note& n : notes_) {
    // take notes a row before it checks the hour and day, so notes outside the store are dropped
    // here.
    if (!store_has(stat, n.site, n.hour_index, n.day_index)) continue;
    const auto when = [&] {
      return utc_text(n.year, n.month, n.day, n.hour * 100) + ", line " + int_text(n.line) +
             " of " + files_[std::size_t(n.file)];
    };
    // The index is both the Observed value and the bit in out_of_bounds, so this order must follow
    // that enumeration.
    const float checked[4] = {n.read.speed, n.read.direction, n.read.kelvin, n.read.humidity};
    for (unsigned q = 0; q < 4; ++q)
      if (n.out_of_bounds & (1u << q)) bounds.check(n.site, Observed(q), checked[q], when);
  }
  // The collector and the store are made on the same flag; a store made
  // without the arrays takes none of them.
  const bool mixing = stat.has_mixing_ratio();
  for (int32_t site = 1; site <= count; ++site) {
    const Station& s = stations_[std::size_t(site - 1)];
    for (int32_t day = 1; day <= int32_t(s.days.size()); ++day) {
      const int32_t block = s.days[std::size_t(day - 1)];
      if (block < 0) continue;
      const Slot* hours = days_[std::size_t(block)].get();
      for (int32_t hour = 1; hour <= g.mxhr; ++hour) {
        const Slot& slot = hours[hour - 1];
        // 0xff means no report had the quantity; the store then keeps what alloc_stat put there.
        if (slot.best[kPickWind] != 0xff) {
          stat.uobs(site, hour, day) = slot.u;
          stat.vobs(site, hour, day) = slot.v;
        }
        if (slot.best[kPickTemperature] != 0xff) stat.tobs(site, hour, day) = slot.t;
        if (slot.best[kPickHumidity] != 0xff) stat.qobs(site, hour, day) = slot.q;
      }
      // Each block is freed once copied, so memory falls as the store fills.
      days_[std::size_t(block)].reset();
      if (!mixing || mixing_.empty()) continue;
      const MixingSlot* mixed = mixing_[std::size_t(block)].get();
      for (int32_t hour = 1; hour <= g.mxhr; ++hour) {
        const MixingSlot& slot = mixed[hour - 1];
        if (slot.best[kPickDewPoint] != 0xff) stat.dobs(site, hour, day) = slot.d;
        if (slot.best[kPickPressure] != 0xff) stat.pobs(site, hour, day) = slot.p;
      }
      mixing_[std::size_t(block)].reset();
    }
  }
  // Swapping with an empty vector also gives back the capacity, which clear would keep.
  std::vector<std::unique_ptr<Slot[]>>().swap(days_);
  std::vector<std::unique_ptr<MixingSlot[]>>().swap(mixing_);
  std::vector<Note>().swap(notes_);
  bounds.report(sites, warnings, "check the units in the header of the file");
  warn_unseen_listed(warnings, g, sites, ids_, why);
}

}  // namespace vz
