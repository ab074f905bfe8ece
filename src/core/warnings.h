#pragma once
// Warnings: lines on standard error starting "VUZAduda: warning: ". They
// change no report, no console line, no stop and no exit status. At most
// kShownPerKind of one kind are written; finish() then writes one line with
// the count of the rest.
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

class Warnings {
 public:
  static constexpr int kShownPerKind = 10;

  explicit Warnings(std::ostream& err);
  // `kind` groups warnings for the limit ("outside bounds", "time zone", ...);
  // `text` is the warning itself, without the prefix or a line feed.
  void warn(std::string_view kind, std::string_view text);
  // One line per kind that had more than kShownPerKind warnings. Called once,
  // at the end of the run; later calls write nothing more.
  void finish();
  // One line "VUZAduda: text" that is no warning (not counted, never held
  // back): a fact of the run the tidy outputs rest on.
  void note(std::string_view text);
  // How many warnings of a kind were raised, written or not.
  int count(std::string_view kind) const;

 private:
  struct Kind {
    std::string name;
    int raised = 0;
  };
  std::ostream* err_;
  std::vector<Kind> kinds_;  // in the order first raised
  bool finished_ = false;
};

}  // namespace vz
