#pragma once
// The run's list of observation sites, and how a reader adds a station to it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/array.h"
#include "core/console.h"
#include "core/settings.h"
#include "obs/grid_position.h"
#include "stats/store.h"

namespace vz {

// The site table, sized by a reader's counting pass and filled by its second
// pass: site n of 1..nsite has its values at (n) of every array.
struct SiteFields {
  // Station names the control file lists, 15 characters each; a 0-based
  // vector (name i of 1..ninsite is insite[i - 1]). Set by the control file.
  std::vector<std::string> insite;
  Array1<std::string> namsit;  // name of site n, 15 characters; 1-based; set by the readers
  Array1<float> ri;        // fractional grid column of site n (1 = first column); 1-based
  Array1<float> rj;        // fractional grid row of site n (1 = first row); 1-based
  Array1<float> rk;        // grid level of site n: always 1 (the surface); 1-based
  Array1<float> ylonlist;  // longitude of site n, degrees east (despite the y); 1-based
  Array1<float> xlatlist;  // latitude of site n, degrees north (despite the x); 1-based
};

// Sizes every per-site array of s to count sites (none when count <= 0):
// names blank, numbers 0. insite is left as it is.
void alloc_site(SiteFields& s, int count);

// Hash index over a list of names: names that are equal blank-padded share
// one key, and the position added first is the one found (the smallest i of
// 1..nlist with list(i) equal to the name). Readers look a name up on every line of files with millions of lines,
// where a scan of thousands of names per line would dominate the run.
class NameIndex {
 public:
  // Records that list(pos) holds name; positions are added in increasing order.
  void add(std::string_view name, int pos);
  // The first position added for an equal name, 0 when there is none.
  int find(std::string_view name) const;
  // Every position added for an equal name, in the order added (empty if none).
  const std::vector<int>& positions(std::string_view name) const;
  int size() const { return int(entries_.size()); }

 private:
  // Open addressing over a power-of-two table: a reader looks up every line's
  // name, and a flat table does that several times faster than a node map.
  struct Entry {
    std::string key;             // the name without its trailing blanks
    std::vector<int> positions;  // in the order added
  };
  struct Slot {
    uint64_t hash = 0;
    int32_t entry = -1;  // index into entries_, -1 for an empty slot
  };
  // The slot holding key (hash h), or the empty slot where it would go.
  std::size_t slot_of(std::string_view key, uint64_t h) const;
  std::vector<Entry> entries_;
  std::vector<Slot> slots_;  // empty, or a power of two at least twice entries_
};

// The index of list(1..nlist).
NameIndex index_names(const std::vector<std::string>& list, int nlist);
NameIndex index_names(const Array1<std::string>& list, int nlist);

// The index of the names the control file lists (empty without a list).
NameIndex requested_names(const General& g, const SiteFields& s);

// Whether p lies in the station box ibeg..iend by jbeg..jend of g, edges included.
bool inside_box(const General& g, const GridPos& p);

// Adds a kept station as site nsite + 1 of the table and returns its number:
// the name padded to 15 characters, grid position p at level 1, latitude and
// longitude in degrees. The counting pass sized the table, so a station beyond
// it (a file that changed between the passes) stops the run, naming source.
int append_site(Console& con, General& g, SiteFields& s, std::string_view name,
                const GridPos& p, float lat, float lon, const std::string& source);

// Whether the store has a place for site, hour index and day index (all
// 1-based). The period's stamps keep the indices in range; records that
// disagree with each other must still not write outside the store.
bool store_has(const StatFields& st, int site, int hour, int day);

}  // namespace vz
