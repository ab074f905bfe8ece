/*
 * Reads the header that opens a section and turns it into column numbers and unit codes, which the
 * conversions further down take to bring values to the store's units. The count line comes first,
 * then one line for each variable; once they are all in, the dependency rules drop what lacks its
 * partner. Unit codes are positions in the units table, so its cells and the cases of the
 * conversions must change together.
 */
#include "obs/tarne_section.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/fields.h"
#include "core/format.h"
#include "core/free_reader.h"

namespace vz {

namespace {

constexpr std::size_t kVarLineWidth = 40;

// The order is that of ObsVar, because a position found here serves as the index into ifound,
// vunits and the units table.
const char* const kVarNames[kObsVarCount] = {"WINDSPEED", "WIND_DIRECTION", "TEMPERATURE",
                                             "MIX_RATIO", "DEWPOINT",       "REL_HUMIDITY",
                                             "STN_PRES"};
// The units each variable allows; a cell's position is its unit code, and an
// empty units text takes the first empty cell.
const char* const kUnitCells[kObsVarCount][4] = {
    {"m/s", "knots", "mph", "km/hr"}, {"deg", "", "", ""}, {"C", "F", "K", ""},
    {"g/g", "kg/kg", "g/kg", ""},     {"C", "F", "K", ""}, {"%", "fraction", "", ""},
    {"Pa", "mb", "in", ""}};

// The first n characters of s (all of a shorter s).
std::string_view cut(std::string_view s, std::size_t n) {
  return s.substr(0, std::min(n, s.size()));
}

// A list-directed read from the file goes on to the next lines.
bool next_file_line(void* file, std::string_view& line) {
  LineSource* f = static_cast<LineSource*>(file);
  if (f->next(line) != LineSource::Status::ok) return false;
  line = cut(line, kTarneLineWidth);
  return true;
}

// The text from the first non-blank character after the line's first blank,
// as a value of 20 characters; all blanks when there is none.
std::string units_text(std::string_view line) {
  std::size_t p = line.find(' ');
  if (p != std::string_view::npos) p = line.find_first_not_of(' ', p);
  if (p == std::string_view::npos) return std::string(20, ' ');
  return fixed_text(line.substr(p), 20);
}

// The variable a name stands for, -1 for a name the reader does not know.
int variable_of(std::string_view name) {
  for (int k = 0; k < kObsVarCount; ++k)
    if (same_text(name, kVarNames[k])) return k;
  return -1;
}

// The unit code of a units text for a variable, 0 when it is not allowed.
int unit_code(int var, std::string_view units) {
  // Blank units pass only where a row has an empty cell: for TEMPERATURE they give code 4, which
  // temperature_k leaves as kelvin, while for WINDSPEED they give 0 and header() stops the run.
  for (int j = 0; j < 4; ++j)
    if (same_text(units, kUnitCells[var][j])) return j + 1;
  return 0;
}

// The rules work on what earlier ones left, so their order matters: speed without direction is
// zeroed first, and the opposite test then finds both absent and stays silent. A dropped variable
// loses only its column; its code in vunits remains, so ifound is what tells whether it is in use.
void apply_dependencies(Console& con, ObsSection& section) {
  auto& f = section.ifound;
  if (f[kWindSpeed] == 0 && f[kWindDirection] == 0) con.write({"WINDS WILL NOT BE PROCESSED"});
  if (f[kWindSpeed] != 0 && f[kWindDirection] == 0) {
    f[kWindSpeed] = 0;
    con.write({"Wind speed requires direction"});
    con.write({"WINDS WILL NOT BE PROCESSED"});
  }
  if (f[kWindDirection] != 0 && f[kWindSpeed] == 0) {
    f[kWindDirection] = 0;
    con.write({"Wind direction requires speed"});
    con.write({"WINDS WILL NOT BE PROCESSED"});
  }
  if (f[kTemperature] == 0) con.write({"TEMPERATURE WILL NOT BE PROCESSED"});
  if (f[kMixRatio] == 0 && f[kDewpoint] == 0 && f[kRelHumidity] == 0)
    con.write({"HUMIDITY WILL NOT BE PROCESSED"});
  // With relative humidity present the dew point keeps its column even when station pressure is
  // absent.
  if (f[kRelHumidity] == 0 && f[kDewpoint] != 0 && f[kStnPres] == 0) {
    f[kDewpoint] = 0;
    con.write({"Dewpoint requires station pressure"});
    con.write({"HUMIDITY WILL NOT BE PROCESSED"});
  }
}

}  // namespace

std::string at_line(std::string_view what, long line_number) {
  std::string s(what);
  s += " at line ";
  s += int_text(line_number);
  return s;
}

float speed_ms(float v, int32_t code) {
  switch (code) {
    case 2: return v * 0.5144444f;
    case 3: return v * 0.44704f;
    case 4: return v * 0.2777778f;
    default: return v;
  }
}

float temperature_k(float v, int32_t code) {
  switch (code) {
    case 1: return v + 273.15f;
    // 50 F gives 18 * 5 * 0.11111111 = 10, plus 273.15, so about 283.15 K.
    case 2: return (v - 32.0f) * 5.0f * 0.11111111f + 273.15f;
    default: return v;
  }
}

float humidity_percent(float v, int32_t code) { return code == 2 ? v * 100.0f : v; }

float mixing_ratio_gkg(float v, int32_t code) { return code == 1 || code == 2 ? v * 1000.0f : v; }

// Millibars, code 2, equal hPa and pass through unchanged, as do blank units with code 4; 100000
// Pa become 1000.
float pressure_hpa(float v, int32_t code) {
  switch (code) {
    case 1: return v * 0.01f;
    case 3: return v * 33.863886f;
    default: return v;
  }
}

void header(Console& con, LineSource& obsfile, ObsSection& section) {
  section.ifound.fill(0);
  section.vunits.fill(0);
  const std::string_view count_line = cut(obsfile.require("section variable count"), kTarneLineWidth);
  // This reader can fetch further lines for the count; the one for the variable lines below is
  // given no such source.
  FreeReader count_reader(count_line, next_file_line, &obsfile);
  if (!count_reader.read(section.nval))
    fail_io(obsfile.name(), at_line("read section variable count", obsfile.line_number()));
  con.write(std::initializer_list<Item>{});
  con.write({"New OBS file section found"});
  con.write({"Number of variables on file: ", section.nval});

  std::string name(20, ' ');
  for (int32_t n = 1; n <= section.nval; ++n) {
    const std::string_view line = cut(obsfile.require("section variable line"), kVarLineWidth);
    FreeReader r(line);
    if (!r.read_text(name, 20))
      fail_io(obsfile.name(), at_line("read variable name", obsfile.line_number()));
    const std::string units = units_text(line);
    const int var = variable_of(name);
    // An unknown variable is passed over with its units unchecked, yet it still uses up its
    // column: WINDSPEED, an unknown name and TEMPERATURE give columns 1 and 3.
    if (var < 0) continue;
    section.ifound[std::size_t(var)] = n;
    const int code = unit_code(var, units);
    if (code == 0) {
      con.write({"Units not allowed"});
      con.write({"Parameter: ", name});
      con.write({"    Units: ", units});
      const auto trimmed = [](std::string_view t) { return std::string(t.substr(0, std::size_t(istrln(t)))); };
      stop_plain("the units \"" + trimmed(units) + "\" of " + trimmed(name) + " at line " +
                 int_text(obsfile.line_number()) + " of the observation file " + obsfile.name() +
                 " are not allowed; check the units of the variable lines of its section");
    }
    section.vunits[std::size_t(var)] = code;
    con.write({"Found Parameter: ", name});
    con.write({"          Units: ", units});
  }
  apply_dependencies(con, section);
}

}  // namespace vz
