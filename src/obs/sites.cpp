/*
 * Holds the table of sites and the look-up of stations by name. alloc_site sizes the table, then
 * append_site fills it one station at a time and numbers them by g.nsite. NameIndex finds names
 * through a hash table whose slots point into a list of entries; the index_names functions give it
 * positions from 1, which leaves 0 to mean not found. Two small tests tell whether a position lies
 * in the box and whether indices lie in the store.
 */
#include "obs/sites.h"

#include <algorithm>
#include <bit>

#include "core/failure.h"
#include "core/fields.h"
#include "core/format.h"

namespace vz {

// Must run before append_site, which takes the length of namsit as the room there is.
void alloc_site(SiteFields& s, int count) {
  s.namsit.resize(count, std::string(15, ' '), "site names");
  s.ri.resize(count, 0.0f, "site positions");
  s.rj.resize(count, 0.0f, "site positions");
  s.rk.resize(count, 0.0f, "site positions");
  s.ylonlist.resize(count, 0.0f, "site positions");
  s.xlatlist.resize(count, 0.0f, "site positions");
}


namespace {
// Texts equal under blank padding are exactly those equal once trailing
// blanks are dropped.
std::string_view key_of(std::string_view s) { return s.substr(0, std::size_t(istrln(s))); }

// Lets positions return a reference for an unknown name too; being static, it outlives the call.
const std::vector<int>& no_positions() {
  static const std::vector<int> none;
  return none;
}

// FNV-1a over the name's bytes, with the high bits folded down so that
// the table's mask sees them.
uint64_t name_hash(std::string_view key) {
  uint64_t h = 14695981039346656037ull;
  // The cast keeps bytes above 127 from being sign-extended where char is signed.
  for (const char c : key) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h ^ (h >> 29);
}
}  // namespace

// Gives the slot holding key, or the empty one where it would go. The table must have an empty
// slot, or the search for an absent name would never end.
std::size_t NameIndex::slot_of(std::string_view key, uint64_t h) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = std::size_t(h) & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.entry < 0 || (s.hash == h && entries_[std::size_t(s.entry)].key == key)) return i;
  }
}

// A repeated name gets no second entry; its position joins the first one's list.
void NameIndex::add(std::string_view name, int pos) {
  const std::string_view key = key_of(name);
  const uint64_t h = name_hash(key);
  if (!slots_.empty()) {
    const Slot& s = slots_[slot_of(key, h)];
    if (s.entry >= 0) {
      entries_[std::size_t(s.entry)].positions.push_back(pos);
      return;
    }
  }
  entries_.push_back({std::string(key), {pos}});
  // The new entry is already counted: the first makes 16 slots, and the ninth, as 18 > 16, makes
  // 64. The loop places it with the rest, hence the return.
  if (2 * entries_.size() > slots_.size()) {
    // Grown to keep the table at most half full, every entry placed anew.
    slots_.assign(std::bit_ceil(std::max<std::size_t>(16, 4 * entries_.size())), Slot{});
    for (std::size_t e = 0; e < entries_.size(); ++e) {
      const uint64_t eh = name_hash(entries_[e].key);
      slots_[slot_of(entries_[e].key, eh)] = {eh, int32_t(e)};
    }
    return;
  }
  slots_[slot_of(key, h)] = {h, int32_t(entries_.size() - 1)};
}

// For a name added more than once this is the position added first.
int NameIndex::find(std::string_view name) const {
  if (slots_.empty()) return 0;
  const std::string_view key = key_of(name);
  const Slot& s = slots_[slot_of(key, name_hash(key))];
  return s.entry < 0 ? 0 : entries_[std::size_t(s.entry)].positions.front();
}

// A later add may move the entries, so the reference shouldn't be kept across one.
const std::vector<int>& NameIndex::positions(std::string_view name) const {
  if (slots_.empty()) return no_positions();
  const std::string_view key = key_of(name);
  const Slot& s = slots_[slot_of(key, name_hash(key))];
  return s.entry < 0 ? no_positions() : entries_[std::size_t(s.entry)].positions;
}

NameIndex index_names(const std::vector<std::string>& list, int nlist) {
  NameIndex idx;
  // A count beyond the list is cut to its length; zero or less gives an empty index.
  const int n = std::min(nlist, int(list.size()));
  for (int i = 1; i <= n; ++i) idx.add(list[std::size_t(i - 1)], i);
  return idx;
}

NameIndex index_names(const Array1<std::string>& list, int nlist) {
  NameIndex idx;
  const int n = std::min(nlist, list.size());
  for (int i = 1; i <= n; ++i) idx.add(list(i), i);
  return idx;
}

NameIndex requested_names(const General& g, const SiteFields& s) {
  return index_names(s.insite, listed_count(g));
}

bool inside_box(const General& g, const GridPos& p) {
  // The edges belong to the box: with iend 20, 20.0 is inside and 20.01 is not. A NaN fails the
  // comparisons and is outside.
  return float(g.ibeg) <= p.ri && p.ri <= float(g.iend) && float(g.jbeg) <= p.rj &&
         p.rj <= float(g.jend);
}

// Returns the new site's number, counted from 1. The caller sets g.nsite to 0 before the first.
int append_site(Console& con, General& g, SiteFields& s, std::string_view name,
                const GridPos& p, float lat, float lon, const std::string& source) {
  // Tested before the count goes up, so nothing is written past the arrays.
  if (g.nsite >= s.namsit.size()) {
    con.write({"Number of sites exceeds internal dimensions"});
    con.write({"Sites read: ", int32_t(g.nsite + 1)});
    con.write({"Dimension: ", int32_t(s.namsit.size())});
    stop_plain("the station " + std::string(name.substr(0, std::size_t(istrln(name)))) + " of " + source + " is one more than the " +
               int_text(s.namsit.size()) + " its counting pass found; check that " + source +
               " did not change while the run read it");
  }
  g.nsite += 1;
  const int site = g.nsite;
  s.namsit(site) = fixed_text(name, 15);
  s.ri(site) = p.ri;
  s.rj(site) = p.rj;
  s.rk(site) = 1.0f;
  s.xlatlist(site) = lat;
  s.ylonlist(site) = lon;
  return site;
}

// Indices count from 1. The shape of uobs stands for the whole store.
bool store_has(const StatFields& st, int site, int hour, int day) {
  return site >= 1 && site <= st.uobs.size1() && hour >= 1 && hour <= st.uobs.size2() &&
         day >= 1 && day <= st.uobs.size3();
}

}  // namespace vz
