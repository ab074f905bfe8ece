/*
 * Builds SVG markup by appending to a string the caller owns, so elements stand, and paint, in the
 * order of the calls. Numbers all pass through put_num, and escaping through put_html. open_svg
 * leaves its element open: the caller appends the closing tag after the last shape.
 */
#include "reports/svg.h"

#include "core/tidy_text.h"

namespace vz {

// Works byte by byte; UTF-8 sequences pass unchanged, as their bytes never equal an ASCII
// character.
void put_html(std::string& out, std::string_view s) {
  for (char c : s) {
    switch (c) {
      case '&': out.append("&amp;"); break;
      case '<': out.append("&lt;"); break;
      case '>': out.append("&gt;"); break;
      case '"': out.append("&quot;"); break;
      case '\'': out.append("&#39;"); break;
      default: out.push_back(c);
    }
  }
}

namespace svg {

void put_num(std::string& out, float v, int decimals) { put_decimals(out, v, decimals); }

std::string num(float v, int decimals) {
  std::string s;
  put_num(s, v, decimals);
  return s;
}

// The leading space lets calls follow a tag name or one another directly.
void attr(std::string& out, const char* name, float v, int decimals) {
  out.push_back(' ');
  out.append(name);
  out.append("=\"");
  put_num(out, v, decimals);
  out.push_back('"');
}

// The view box and the size get the same numbers, so one chart unit is one CSS pixel unless a
// style rescales it.
void open_svg(std::string& out, float width, float height, std::string_view label) {
  out.append("<svg role=\"img\"");
  out.append(" viewBox=\"0 0 ");
  put_num(out, width, 0);
  out.push_back(' ');
  put_num(out, height, 0);
  out.push_back('"');
  attr(out, "width", width, 0);
  attr(out, "height", height, 0);
  out.append(" aria-label=\"");
  put_html(out, label);
  out.append("\">\n");
}

void text(std::string& out, float x, float y, std::string_view s, const char* anchor,
          const char* css_class) {
  // Only s is escaped: anchor and css_class must hold no quotes.
  out.append("<text");
  attr(out, "x", x);
  attr(out, "y", y);
  out.append(" text-anchor=\"");
  out.append(anchor);
  out.push_back('"');
  if (css_class) {
    out.append(" class=\"");
    out.append(css_class);
    out.push_back('"');
  }
  out.push_back('>');
  put_html(out, s);
  out.append("</text>\n");
}

void line(std::string& out, float x1, float y1, float x2, float y2, const char* colour,
          const char* extra) {
  out.append("<line");
  attr(out, "x1", x1);
  attr(out, "y1", y1);
  attr(out, "x2", x2);
  attr(out, "y2", y2);
  out.append(" stroke=\"");
  out.append(colour);
  out.push_back('"');
  // Appended as is, so it must start with its own space and not be null.
  out.append(extra);
  out.append("/>\n");
}

void rect(std::string& out, float x, float y, float width, float height,
          std::string_view before, std::string_view after) {
  out.append("<rect");
  out.append(before);
  attr(out, "x", x);
  attr(out, "y", y);
  attr(out, "width", width);
  attr(out, "height", height);
  out.append(after);
  out.append("/>\n");
}

}  // namespace svg
}  // namespace vz
