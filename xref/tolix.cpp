// The TOLIX run from its introduction to the end of the report.
#include "xref/tolix.h"

#include "frame/frame.h"

namespace xref {

frame::HaltOutcome tolixHalt(console::Console& con, HaltOpen open) {
  const frame::HaltOutcome outcome = open == HaltOpen::OnKey
                                         ? frame::pollHalt(con, frame::tolixHaltMenu)
                                         : frame::tolixHaltMenu(con);
  if (outcome == frame::HaltOutcome::Stop) frame::stopProgram(con);
  return outcome;
}

void runTolix(console::Console& con) {
  RunState run;
  frame::showIntroduction(con, frame::Program::Tolix);
  if (startUp(con, run)) scanSource(con, run);
  sortTable(con, run);
  writeReport(con, run);
  con.closeAll();
}

}  // namespace xref
