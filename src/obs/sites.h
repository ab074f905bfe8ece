#pragma once
// The run's list of observation sites.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/array.h"

namespace vz {

struct SiteFields {
  std::vector<std::string> insite;  // requested names, 15 characters each
  Array1<std::string> namsit;       // 15 characters each
  Array1<float> ri, rj, rk, ylonlist, xlatlist;
};

void alloc_site(SiteFields& s, int count);
void dealloc_site(SiteFields& s);

// Smallest i in 1..nlist with list(i) equal to str (blank-padded), else 0.
int isearch15(const std::vector<std::string>& list, int nlist, std::string_view str);
int isearch15(const Array1<std::string>& list, int nlist, std::string_view str);

// Hash index over a list of names with isearch15's answers: names that are
// equal blank-padded share one key, and the position added first is the one
// found. Readers look a name up on every line of files with millions of lines,
// where a scan of thousands of names per line would dominate the run.
class NameIndex {
 public:
  void clear() { map_.clear(); }
  // Records that list(pos) holds name; positions are added in increasing order.
  void add(std::string_view name, int pos);
  // The first position added for an equal name, 0 when there is none.
  int find(std::string_view name) const;
  // Every position added for an equal name, in the order added (empty if none).
  const std::vector<int>& positions(std::string_view name) const;
  int size() const { return int(map_.size()); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::vector<int>, Hash, std::equal_to<>> map_;
};

// The index of list(1..nlist).
NameIndex index_names(const std::vector<std::string>& list, int nlist);
NameIndex index_names(const Array1<std::string>& list, int nlist);

}  // namespace vz
