/*
 * Decides how to make a name again after it was found taken: first by what stands there, and then
 * by how many tries remain.
 */
#include "common/new_name.h"

namespace orvelle {

AtName at_name(bool folder, bool reparse_point) {
  // Checked before folder, so a junction or a folder link counts as Link.
  if (reparse_point) return AtName::Link;
  return folder ? AtName::Folder : AtName::File;
}

NameStep new_name_step(AtName at, int taken) {
  // The try limit wins over every AtName, including Nothing.
  if (taken >= kNameTries) return NameStep::Refuse;
  switch (at) {
    case AtName::Nothing:
      return NameStep::Make;
    case AtName::File:
    case AtName::Link:
    case AtName::Folder:
      return NameStep::Remove;
    case AtName::Elsewhere:
      break;
  }
  return NameStep::Refuse;
}

}  // namespace orvelle
