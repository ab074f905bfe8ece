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
class FreeReader {
 public:
  using NextLine = bool (*)(void* ctx, std::string_view& line);
  explicit FreeReader(std::string_view text);
  // Reading from a file: when the text ends, values continue on the lines that
  // next_line supplies (it returns false at the end of the file).
  FreeReader(std::string_view text, NextLine next_line, void* ctx);

  bool read(int32_t& v);
  bool read(float& v);
  // A quoted string or an unquoted word, stored as a value of length len.
  bool read_text(std::string& v, std::size_t len);

 private:
  enum class Tok { value, null, end, slash };
  Tok next(std::string_view& value);
  bool refill();
  std::string_view text_;
  std::size_t pos_ = 0;
  bool started_ = false;   // a value or separator has been seen on this record
  bool slashed_ = false;
  int repeat_left_ = 0;
  bool repeat_null_ = false;
  std::string_view repeat_value_;
  std::string quoted_;     // unescaped text of a quoted string
  bool quoted_tok_ = false;
  bool repeat_quoted_ = false;
  NextLine next_line_ = nullptr;
  void* ctx_ = nullptr;
};


}  // namespace vz
