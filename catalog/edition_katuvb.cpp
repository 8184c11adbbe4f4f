// The description of KATUVB's edition.
#include "catalog/edition.h"

namespace catalog {

const Edition kEdition = Edition::Katuvb;

const EditionDescription& edition() {
  static const EditionDescription description = {
      1000,
      frame::Program::Katuvb,
      " \\        \\ Rec:####",
      "\\        \\ Rec:####",
      FileDialogue::InputOnly,
  };
  return description;
}

}  // namespace catalog
