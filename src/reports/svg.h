#pragma once
// The SVG elements the page's charts are drawn with, and HTML text. Numbers
// go through core/format: a coordinate has one decimal unless asked for other.
#include <string>
#include <string_view>

namespace vz {

// Text as HTML character data or attribute value: & < > " ' escaped.
void put_html(std::string& out, std::string_view text);

namespace svg {

// A coordinate or a tick value.
void put_num(std::string& out, float v, int decimals = 1);
std::string num(float v, int decimals = 1);

// " name=\"value\"" with a number.
void attr(std::string& out, const char* name, float v, int decimals = 1);

// The opening tag of a chart width x height, labelled for screen readers.
void open_svg(std::string& out, float width, float height, std::string_view label);

// Text at (x, y), escaped; `anchor` start, middle or end.
void text(std::string& out, float x, float y, std::string_view s, const char* anchor = "start",
          const char* css_class = nullptr);

// A line of one colour; `extra` adds attributes (a dash, a width).
void line(std::string& out, float x1, float y1, float x2, float y2, const char* colour,
          const char* extra = "");

// A rectangle with the attributes `before` and `after` on either side of its
// position and size (" fill=\"none\" stroke=\"#999999\"", ...).
void rect(std::string& out, float x, float y, float width, float height,
          std::string_view before, std::string_view after = "");

}  // namespace svg
}  // namespace vz
