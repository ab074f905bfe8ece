#pragma once
// Free-form console lines: items written the way a list-directed write lays
// them out, and the console stream they go to.
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

// One item of a free-form write: a text, an integer, a real or a logical.
struct Item {
  enum class Kind { text, integer, real, logical };
  Kind kind;               // which of the values below the item holds
  std::string_view text;   // a text item: written as it stands (the caller keeps it alive)
  int32_t i = 0;           // an integer item: written in 12 columns
  float r = 0.0f;          // a real item: written in the 15-character form of free_real
  bool b = false;          // a logical item: written as T or F
  Item(const char* s) : kind(Kind::text), text(s) {}
  Item(std::string_view s) : kind(Kind::text), text(s) {}
  Item(const std::string& s) : kind(Kind::text), text(s) {}
  Item(int32_t v) : kind(Kind::integer), i(v) {}
  Item(float v) : kind(Kind::real), r(v) {}
  Item(double) = delete;  // say float or int explicitly
  static Item logical(bool v) {
    Item it(int32_t{0});
    it.kind = Kind::logical;
    it.b = v;
    return it;
  }
};
// The 15-character form of a real item.
std::string free_real(float v);
// The lines of one free-form write, each ended by a line feed.
std::string free_form(std::initializer_list<Item> items);
std::string free_form(const std::vector<Item>& items);

// The console: free-form writes and fixed-layout lines on one stream. A
// console that cannot be written (a full device, an I/O error) ends the run
// as a write failure: a cut log is no log.
class Console {
 public:
  explicit Console(std::ostream& os) : os_(&os) {}
  void write(std::initializer_list<Item> items);
  void write(const std::vector<Item>& items);
  void line(std::string_view fixed_layout_line);  // written as it stands
  void flush();  // also the check that everything so far was written
  // While copy is not null, every line written is also appended to it (for
  // lines that must be written again later exactly as they were).
  void copy_into(std::string* copy) { copy_ = copy; }

 private:
  std::ostream* os_;  // where the lines go (standard output in a run)
  std::string* copy_ = nullptr;  // a copy of every line while set
};

}  // namespace vz
