#include "core/free_reader.h"

#include "core/fields.h"
#include "core/numbers.h"

namespace vz {

FreeReader::FreeReader(std::string_view text) : text_(text) {}

FreeReader::FreeReader(std::string_view text, NextLine next_line, void* ctx)
    : text_(text), next_line_(next_line), ctx_(ctx) {}

bool FreeReader::refill() {
  if (!next_line_) return false;
  std::string_view line;
  if (!next_line_(ctx_, line)) return false;
  text_ = line;
  pos_ = 0;
  started_ = false;
  return true;
}

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_word(char c) { return is_blank(c) || c == ',' || c == '/'; }
}  // namespace

FreeReader::Tok FreeReader::next(std::string_view& value) {
  if (slashed_) return Tok::slash;
  if (repeat_left_ > 0) {
    --repeat_left_;
    value = repeat_value_;
    quoted_tok_ = repeat_quoted_;
    return repeat_null_ ? Tok::null : Tok::value;
  }
  for (;;) {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
    if (pos_ < text_.size()) break;
    if (!refill()) return Tok::end;
  }
  char c = text_[pos_];
  if (c == ',') {
    ++pos_;
    started_ = true;
    return Tok::null;
  }
  if (c == '/') {
    slashed_ = true;
    return Tok::slash;
  }
  started_ = true;
  // Repeat count r* ahead of a value or of a null.
  std::size_t p = pos_;
  while (p < text_.size() && is_digit(text_[p])) ++p;
  int repeat = 0;
  if (p > pos_ && p < text_.size() && text_[p] == '*') {
    int32_t r = 0;
    if (!parse_int(text_.substr(pos_, p - pos_), r) || r <= 0) return Tok::end;
    repeat = r;
    pos_ = p + 1;
  }
  Tok kind = Tok::value;
  quoted_tok_ = false;
  if (repeat > 0 && (pos_ >= text_.size() || ends_word(text_[pos_]))) {
    kind = Tok::null;
    value = {};
  } else if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '"')) {
    char q = text_[pos_++];
    quoted_.clear();
    for (;;) {
      if (pos_ >= text_.size()) return Tok::end;  // an unclosed string does not read
      if (text_[pos_] == q) {
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == q) {
          quoted_.push_back(q);
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
      quoted_.push_back(text_[pos_++]);
    }
    value = quoted_;
    quoted_tok_ = true;
  } else {
    std::size_t b = pos_;
    while (pos_ < text_.size() && !ends_word(text_[pos_])) ++pos_;
    value = text_.substr(b, pos_ - b);
  }
  // The value's own separator: blanks and at most one comma.
  while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
  if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
  if (repeat > 1) {
    repeat_left_ = repeat - 1;
    repeat_null_ = kind == Tok::null;
    repeat_value_ = value;
    repeat_quoted_ = quoted_tok_;
  }
  return kind;
}

// A null or the slash leaves the target as it was; the end of the text fails.
bool FreeReader::read(int32_t& v) {
  std::string_view t;
  const Tok kind = next(t);
  if (kind != Tok::value) return kind != Tok::end;
  return !quoted_tok_ && parse_int(t, v);
}

bool FreeReader::read(float& v) {
  std::string_view t;
  const Tok kind = next(t);
  if (kind != Tok::value) return kind != Tok::end;
  return !quoted_tok_ && parse_real(t, 0, v);
}

bool FreeReader::read_text(std::string& v, std::size_t len) {
  std::string_view t;
  const Tok kind = next(t);
  if (kind != Tok::value) return kind != Tok::end;
  v = fixed_text(t, len);
  return true;
}

}  // namespace vz
