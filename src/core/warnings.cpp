/*
 * Writes warning lines to a borrowed stream, counting each kind apart so that a flood of one does
 * not hold back the others. With 13 raised of one kind, warn writes ten and finish reports 3 more.
 */
#include "core/warnings.h"

#include <ostream>

#include "core/format.h"

namespace vz {

namespace {
constexpr std::string_view kPrefix = "VUZAduda: warning: ";
}

Warnings::Warnings(std::ostream& err) : err_(&err) {}

void Warnings::warn(std::string_view kind, std::string_view text) {
  Kind* k = nullptr;
  for (Kind& have : kinds_)
    if (have.name == kind) k = &have;
  if (k == nullptr) {
    kinds_.push_back({std::string(kind), 0});
    // Taken after push_back, which may move the elements.
    k = &kinds_.back();
  }
  // Counted even when not written, since finish and count need the full number.
  if (++k->raised > kShownPerKind) return;
  *err_ << kPrefix << text << '\n';
}

void Warnings::note(std::string_view text) { *err_ << "VUZAduda: " << text << '\n'; }

void Warnings::finish() {
  if (finished_) return;
  finished_ = true;
  for (const Kind& k : kinds_)
    if (k.raised > kShownPerKind)
      *err_ << kPrefix << int_text(k.raised - kShownPerKind) << " more warnings of the kind \"" << k.name
            << "\" not shown\n";
  err_->flush();
}

int Warnings::count(std::string_view kind) const {
  for (const Kind& k : kinds_)
    if (k.name == kind) return k.raised;
  return 0;
}

}  // namespace vz
