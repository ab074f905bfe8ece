#include "obs/sites.h"

#include <algorithm>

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

}  // namespace vz
