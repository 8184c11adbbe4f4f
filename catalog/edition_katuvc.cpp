// The description of KATUVC's edition.
#include "catalog/edition.h"

namespace catalog {

const Edition kEdition = Edition::Katuvc;

const EditionDescription& edition() {
  static const EditionDescription description = {
      3300,
      frame::Program::Katuvc,
      " \\        \\ Rec:###",
      "\\        \\ Rec:###",
      FileDialogue::InputAndWorkFile,
  };
  return description;
}

}  // namespace catalog
