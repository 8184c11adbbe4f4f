// The TOLIX run from its introduction to the end of the report.
#include "xref/tolix.h"

#include "frame/frame.h"

namespace xref {

void runTolix(dos::Console& con) {
  RunState run;
  frame::showIntroduction(con, frame::Program::Tolix);
  if (startUp(con, run)) scanSource(con, run);
  sortTable(con, run);
  writeReport(con, run);
  con.closeAll();
}

}  // namespace xref
