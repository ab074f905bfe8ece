#pragma once
// The text conventions: every read of a text field and every number written as
// text goes through here.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

// ---- character values ----------------------------------------------------
// Position of the last non-blank character (only code 32 is blank); 0 if none.
int istrln(std::string_view s);
// Equal when equal after padding the shorter with blanks.
bool same_text(std::string_view a, std::string_view b);
// A character value of declared length n: cut or blank-padded on the right.
std::string fixed_text(std::string_view s, std::size_t n);
// Columns first..first+width-1 (1-based) of a line; beyond its end counts as blanks.
std::string char_field(std::string_view line, int first, int width);

// ---- fixed-column numeric readers (false on a field that does not read) --
bool read_int_field(std::string_view line, int first, int width, int32_t& out);
bool read_real_field(std::string_view line, int first, int width, int decimals, float& out);

// ---- free-form reader ----------------------------------------------------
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

// ---- fixed-layout formatters (append to out) ------------------------------
void put_int(std::string& out, int64_t v, int w, int min_digits = 1);
void put_fixed(std::string& out, float v, int w, int d);
// Right-justified in w, or cut to its first w characters.
void put_text(std::string& out, std::string_view s, int w);
std::string fmt_int(int64_t v, int w, int min_digits = 1);
std::string fmt_fixed(float v, int w, int d);

// ---- free-form console lines ---------------------------------------------
struct Item {
  enum class Kind { text, integer, real, logical };
  Kind kind;
  std::string_view text;
  int32_t i = 0;
  float r = 0.0f;
  bool b = false;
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

// The console: free-form writes and fixed-layout lines on one stream.
class Console {
 public:
  explicit Console(std::ostream& os) : os_(&os) {}
  void write(std::initializer_list<Item> items);
  void write(const std::vector<Item>& items);
  void line(std::string_view fixed_layout_line);  // written as it stands
  void flush();
  std::ostream& stream() { return *os_; }

 private:
  std::ostream* os_;
};

// First line of every report: note (up to its last non-blank), blank,
// version F3.1, level I9.
std::string report_header(std::string_view note, float progver, int32_t proglev);

// ---- text files read line by line ----------------------------------------
// Lines end with LF; a CR before the LF (or at the end of the file) is not
// part of the line. Reads through a large buffer; the views returned stay
// valid until the next call.
class TextFile {
 public:
  enum class Status { ok, eof, error };
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool open(const std::string& path);  // false when it cannot be opened
  // Opens or ends the run with an open failure naming the file.
  void open_or_fail(const std::string& path);
  bool is_open() const { return f_ != nullptr; }
  void close();
  Status next(std::string_view& line);
  // A line that must be there: a missing line ends the run as a read failure.
  std::string_view require(std::string_view what);
  void rewind();
  const std::string& name() const { return name_; }
  long line_number() const { return lineno_; }

 private:
  bool fill();
  std::FILE* f_ = nullptr;
  std::string name_;
  std::vector<char> buf_;
  std::size_t beg_ = 0, end_ = 0;
  bool eof_ = false, err_ = false;
  long lineno_ = 0;
  std::string carry_;
};

}  // namespace vz
