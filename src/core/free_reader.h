#pragma once
// The free-form reader: values separated by blanks or commas.
#include <cstdint>
#include <string>
#include <string_view>

namespace vz {

// Values separated by blanks/tabs or one comma; ",," is a null (target kept),
// "/" ends the list (remaining targets kept), r*v repeats, r* repeats nulls.
// Each read returns false when the value is not of the target's type or the
// text ends before the target is assigned (unless a slash was met).
// The first n values of a line of plain values, as FreeReader would take them:
// separated by blanks or tabs only, none quoted, none with a repeat count, no
// comma or slash before the n-th value ends. False (tokens undefined) for any
// other line, which the reader itself must read: it alone knows nulls.
bool split_plain(std::string_view line, std::string_view* tokens, std::size_t n);

class FreeReader {
 public:
  // Supplies the next line of a file; false at its end.
  using NextLine = bool (*)(void* context, std::string_view& line);
  explicit FreeReader(std::string_view text);
  // Reading from a file: when the text ends, values continue on the lines that
  // next_line supplies.
  FreeReader(std::string_view text, NextLine next_line, void* context);

  bool read(int32_t& v);
  bool read(float& v);
  // A quoted string or an unquoted word, stored as a value of length len.
  bool read_text(std::string& v, std::size_t len);

 private:
  enum class Token { value, null, end, slash };
  Token next_token(std::string_view& value);
  bool next_line();
  std::string_view text_;          // the line being read
  std::size_t pos_ = 0;            // index in text_ of the next character
  bool slashed_ = false;           // a slash was met: every later target is kept
  int repeats_left_ = 0;           // copies of the last r* value still to give
  bool repeat_is_null_ = false;    // those copies are nulls
  std::string_view repeat_value_;  // the value they copy
  bool repeat_is_quoted_ = false;  // and whether it was a quoted string
  std::string quoted_;             // unescaped text of the last quoted string
  bool last_was_quoted_ = false;   // the last value given was a quoted string
  NextLine next_line_ = nullptr;   // where more lines come from; none for a text alone
  void* context_ = nullptr;        // passed to next_line_
};

}  // namespace vz
