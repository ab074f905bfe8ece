/*
 * Turns free-form text into typed values. Each read pulls one token from next_token, which also
 * serves repeat counts and asks for further lines when the text runs out, then converts it for the
 * target. Position, pending copies and the slash flag persist between calls, so reads must come in
 * the order the values stand in. split_plain is a stateless shortcut that declines lines needing
 * that state.
 */
#include "core/free_reader.h"

#include "core/fields.h"
#include "core/numbers.h"

namespace vz {

FreeReader::FreeReader(std::string_view text) : text_(text) {}

FreeReader::FreeReader(std::string_view text, NextLine next_line, void* context)
    : text_(text), next_line_(next_line), context_(context) {}

// Keeps only a view, so the supplier's line must stay valid until the next one is asked for. When
// no line comes, text_ and pos_ stay put and a later read asks again.
bool FreeReader::next_line() {
  if (!next_line_) return false;
  std::string_view line;
  if (!next_line_(context_, line)) return false;
  text_ = line;
  pos_ = 0;
  return true;
}

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_word(char c) { return is_blank(c) || c == ',' || c == '/'; }
}  // namespace

// Looks no further than the character after the n-th value: "1 2 3,4" splits for n = 2 but fails
// for n = 3, because a comma touches the 3. The tokens point into line.
bool split_plain(std::string_view line, std::string_view* tokens, std::size_t n) {
  const char* p = line.data();
  const char* const end = p + line.size();
  for (std::size_t k = 0; k < n; ++k) {
    while (p < end && is_blank(*p)) ++p;
    const char* b = p;
    if (p == end || *p == '\'' || *p == '"') return false;
    while (p < end && !ends_word(*p)) {
      if (*p == '*') return false;  // a repeat count, or a value the reader must judge
      ++p;
    }
    if (p == b || (p < end && !is_blank(*p))) return false;  // a comma or slash
    tokens[k] = std::string_view(b, std::size_t(p - b));
  }
  return true;
}

FreeReader::Token FreeReader::next_token(std::string_view& value) {
  if (slashed_) return Token::slash;
  // The saved view stays good: while copies remain, neither the line nor quoted_ is touched.
  if (repeats_left_ > 0) {
    --repeats_left_;
    value = repeat_value_;
    last_was_quoted_ = repeat_is_quoted_;
    return repeat_is_null_ ? Token::null : Token::value;
  }
  for (;;) {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
    if (pos_ < text_.size()) break;
    if (!next_line()) return Token::end;
  }
  const char first = text_[pos_];
  if (first == ',') {
    ++pos_;
    return Token::null;
  }
  if (first == '/') {
    slashed_ = true;
    return Token::slash;
  }
  // Repeat count r* ahead of a value or of a null.
  std::size_t digits_end = pos_;
  while (digits_end < text_.size() && is_digit(text_[digits_end])) ++digits_end;
  int repeat = 0;
  if (digits_end > pos_ && digits_end < text_.size() && text_[digits_end] == '*') {
    int32_t count = 0;
    // A count of zero, or one parse_int refuses, fails the read just as the end of the text does.
    if (!parse_int(text_.substr(pos_, digits_end - pos_), count) || count <= 0) return Token::end;
    repeat = count;
    pos_ = digits_end + 1;
  }
  Token kind = Token::value;
  last_was_quoted_ = false;
  // "3*,5" gives a null now, two more from the saved copies, and then 5.
  if (repeat > 0 && (pos_ >= text_.size() || ends_word(text_[pos_]))) {
    kind = Token::null;
    value = {};
  } else if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '"')) {
    const char quote = text_[pos_++];
    quoted_.clear();
    for (;;) {
      if (pos_ >= text_.size()) return Token::end;  // an unclosed string does not read
      if (text_[pos_] == quote) {
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == quote) {  // a doubled quote is one
          quoted_.push_back(quote);
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
      quoted_.push_back(text_[pos_++]);
    }
    value = quoted_;
    last_was_quoted_ = true;
  } else {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !ends_word(text_[pos_])) ++pos_;
    value = text_.substr(start, pos_ - start);
  }
  // The value's own separator: blanks and at most one comma.
  while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
  // In "1,,2" the 1 takes the first comma here; the second then starts the next token and gives
  // the null.
  if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
  if (repeat > 1) {
    repeats_left_ = repeat - 1;
    repeat_is_null_ = kind == Token::null;
    repeat_value_ = value;
    repeat_is_quoted_ = last_was_quoted_;
  }
  return kind;
}

// A null or the slash leaves the target as it was; the end of the text fails.
bool FreeReader::read(int32_t& v) {
  std::string_view text;
  const Token kind = next_token(text);
  if (kind != Token::value) return kind != Token::end;
  // A quoted '5' is text, so it fails for a number.
  return !last_was_quoted_ && parse_int(text, v);
}

bool FreeReader::read(float& v) {
  std::string_view text;
  const Token kind = next_token(text);
  if (kind != Token::value) return kind != Token::end;
  return !last_was_quoted_ && parse_real(text, 0, v);
}

bool FreeReader::read_text(std::string& v, std::size_t len) {
  std::string_view text;
  const Token kind = next_token(text);
  if (kind != Token::value) return kind != Token::end;
  v = fixed_text(text, len);
  return true;
}

}  // namespace vz
