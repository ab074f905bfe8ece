#include "obs/sites.h"

#include <algorithm>

#include "core/failure.h"
#include "core/fields.h"

namespace vz {

void alloc_site(SiteFields& s, int count) {
  s.namsit.resize(count, std::string(15, ' '), "site names");
  s.ri.resize(count, 0.0f, "site positions");
  s.rj.resize(count, 0.0f, "site positions");
  s.rk.resize(count, 0.0f, "site positions");
  s.ylonlist.resize(count, 0.0f, "site positions");
  s.xlatlist.resize(count, 0.0f, "site positions");
}

void dealloc_site(SiteFields& s) {
  s.namsit.clear();
  s.ri.clear();
  s.rj.clear();
  s.rk.clear();
  s.ylonlist.clear();
  s.xlatlist.clear();
}

int isearch15(const std::vector<std::string>& list, int nlist, std::string_view str) {
  const int n = std::min(nlist, int(list.size()));
  for (int i = 1; i <= n; ++i)
    if (same_text(list[std::size_t(i - 1)], str)) return i;
  return 0;
}

int isearch15(const Array1<std::string>& list, int nlist, std::string_view str) {
  const int n = std::min(nlist, list.size());
  for (int i = 1; i <= n; ++i)
    if (same_text(list(i), str)) return i;
  return 0;
}

namespace {
// Texts equal under blank padding are exactly those equal once trailing
// blanks are dropped.
std::string_view key_of(std::string_view s) { return s.substr(0, std::size_t(istrln(s))); }

const std::vector<int>& no_positions() {
  static const std::vector<int> none;
  return none;
}
}  // namespace

void NameIndex::add(std::string_view name, int pos) {
  std::string_view key = key_of(name);
  auto it = map_.find(key);
  if (it == map_.end()) it = map_.emplace(std::string(key), std::vector<int>()).first;
  it->second.push_back(pos);
}

int NameIndex::find(std::string_view name) const {
  auto it = map_.find(key_of(name));
  return it == map_.end() ? 0 : it->second.front();
}

const std::vector<int>& NameIndex::positions(std::string_view name) const {
  auto it = map_.find(key_of(name));
  return it == map_.end() ? no_positions() : it->second;
}

NameIndex index_names(const std::vector<std::string>& list, int nlist) {
  NameIndex idx;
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
  return float(g.ibeg) <= p.ri && p.ri <= float(g.iend) && float(g.jbeg) <= p.rj &&
         p.rj <= float(g.jend);
}

int append_site(Console& con, General& g, SiteFields& s, std::string_view name,
                const GridPos& p, float lat, float lon) {
  if (g.nsite >= s.namsit.size()) {
    con.write({"Number of sites exceeds internal dimensions"});
    con.write({"Sites read: ", int32_t(g.nsite + 1)});
    con.write({"Dimension: ", int32_t(s.namsit.size())});
    stop_plain();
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

bool store_has(const StatFields& st, int site, int hour, int day) {
  return site >= 1 && site <= st.uobs.size1() && hour >= 1 && hour <= st.uobs.size2() &&
         day >= 1 && day <= st.uobs.size3();
}

}  // namespace vz
