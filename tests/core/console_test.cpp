// Free-form console lines: the forms of real items, item separation, line
// wrapping, and the console stream, also one that cannot be written.
#include "core/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/format.h"
#include "test_support.h"

using namespace vz;

TEST(TextFreeLines, RealItems) {
  struct Case { float v; const char* out; } cases[] = {
      {1.5f, "   1.500000    "},      {-500.0f, "  -500.0000    "},
      {0.25f, "  0.2500000    "},     {0.0f, "   0.000000    "},
      {12345678.0f, "  1.2345678E+07"}, {0.05f, "  5.0000000E-02"},
      {9.9999999f, "   10.00000    "},  {4000.0f, "   4000.000    "},
      {-200000.0f, "  -200000.0    "},  {1.0e-30f, "  1.0000000E-30"},
      {-0.0999999f, " -9.9999900E-02"}, {0.99999994f, "  0.9999999    "},
      {9999999.0f, "   9999999.    "}, {1.0e38f, "  1.0000000E+38"},
      {-0.0f, "   0.000000    "},     {1.0e-45f, "  1.0000000E-45"},
      {0.1f, "  0.1000000    "},      {-3.4028235e38f, " -3.4028235E+38"},
      {std::numeric_limits<float>::quiet_NaN(), "            NaN"},
      {std::numeric_limits<float>::infinity(), "       Infinity"},
      {-std::numeric_limits<float>::infinity(), "      -Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(free_real(c.v), c.out) << c.v;
}

TEST(TextFreeLines, SeparationAndWrapping) {
  std::string name = "NAME-A" + std::string(9, ' ');
  EXPECT_EQ(free_form({"Site:", int32_t{1}, " ", name}),
            " Site:            1  NAME-A         \n");
  std::string label78(78, 'x');
  EXPECT_EQ(free_form({label78, int32_t{5}}), " " + label78 + "\n" + "  " + fmt_int(5, 12) + "\n");
  std::string label32(32, 'L'), file256 = std::string("f.dat") + std::string(251, ' ');
  EXPECT_EQ(free_form({label32, file256}), " " + label32 + "\n " + file256 + "\n");
  EXPECT_EQ(free_form({std::string(60, 'n')}).size(), 62u);  // 61 characters and the line feed
  EXPECT_EQ(free_form({}), "\n");
  EXPECT_EQ(free_form({"A", "B", int32_t{2}, 1.5f, Item::logical(true)}),
            " AB            2    1.500000     T\n");
  // A long first item is never moved.
  EXPECT_EQ(free_form({std::string(100, 'y')}), " " + std::string(100, 'y') + "\n");
}

TEST(TextFreeLines, ConsoleWritesBothKindsOfLineInOrder) {
  std::ostringstream os;
  Console con(os);
  con.write({"Days:", int32_t{3}});
  con.line("fixed layout line  ");
  const std::vector<Item> items{std::string_view("Flag:"), Item::logical(false)};
  con.write(items);
  con.flush();
  EXPECT_EQ(os.str(), " Days:            3\nfixed layout line  \n Flag: F\n");
  EXPECT_EQ(free_form(items), free_form({"Flag:", Item::logical(false)}));
}

TEST(TextFreeLines, AConsoleThatCannotBeWrittenEndsTheRun) {
  // The write that finds the device full fails at once; a line still in the
  // stream's buffer fails at the flush. Either way the run ends as a write
  // failure, so that no report is replaced after a cut log.
  struct Case {
    const char* label;
    std::size_t room;                     // characters the device takes
    std::function<void(Console&)> write;  // what the run writes
    bool fails_before_flush;
  } cases[] = {
      {"a short line, buffered", 0, [](Console& c) { c.line("short"); }, false},
      {"a long line", 0, [](Console& c) { c.line(std::string(200, 'x')); }, true},
      {"free-form items past the room", 10, [](Console& c) {
         for (int32_t k = 0; k < 20; ++k) c.write({"Value:", k});
       }, true},
  };
  for (const Case& c : cases) {
    vztest::FullDevice device(c.room);
    std::ostream os(&device);
    Console con(os);
    auto s = vztest::capture_failure([&] { c.write(con); });
    EXPECT_EQ(s.stopped, c.fails_before_flush) << c.label;
    if (!s.stopped) s = vztest::capture_failure([&] { con.flush(); });
    EXPECT_TRUE(s.stopped) << c.label;
    EXPECT_EQ(s.status, kExitReadError) << c.label;
    EXPECT_EQ(s.message, "VUZAduda: cannot write the console log: standard output") << c.label;
    EXPECT_EQ(device.taken.size(), c.room) << c.label;
  }
  // A console with room for everything is written and flushed as usual.
  vztest::FullDevice roomy(1000);
  std::ostream os(&roomy);
  Console con(os);
  con.line("fits");
  con.flush();
  EXPECT_EQ(roomy.taken, "fits\n");
}
