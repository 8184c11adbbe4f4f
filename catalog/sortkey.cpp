// Sort key selection: the column ruler over a sample record and the questions for one or two
// column ranges; the four answers decide which sort runs and on which columns.
#include <array>
#include <string>
#include <string_view>

#include "catalog/run.h"
#include "console/format.h"

namespace catalog {

namespace {

// The ruler, the sample record and the lead-in of the questions.
constexpr std::array<std::string_view, 10> kRuler = {
    "________________________________________  ",
    "_________________Columns________________  ",
    "         1111111111222222222233333333334  ",
    "1234567890123456789012345678901234567890  ",
    "========================================  ",
    "ABCDEFGH xyz  236546  12-07-85  12:00a    <= Record",
    "========================================  ",
    "You can sort on two fields concatenated   ",
    "Or return for simple sort on all columns  ",
    "Sort on field #1                          ",
};

// A field stop below its start means "to column 39".
float fieldStop(float start, float stop) {
  return stop < start ? 39 : stop;
}

}  // namespace

void selectSortKey(RunState& st) {
  console::Console& con = st.con;
  for (std::string_view line : kRuler) con.scr().print(line).nl();
  std::string start1 = con.input("Field #1 starts in column ", true);
  std::string stop1, start2, stop2;
  if (!start1.empty()) {
    stop1 = con.input("Field #1 stops  in column ", true);
    con.scr().print("Sort on field #2 or Return sort one field ").nl();
    start2 = con.input("Field #2 starts in column ", true);
    if (!start2.empty()) stop2 = con.input("Field #2 stops  in column ", true);
  }
  SortFields& f = st.fields;
  f.start1 = console::numberFromText(start1);
  f.start2 = console::numberFromText(start2);
  f.stop1 = fieldStop(f.start1, console::numberFromText(stop1));
  f.stop2 = fieldStop(f.start2, console::numberFromText(stop2));
}

}  // namespace catalog
