#pragma once
// A name the programs make new beside the caller's (a ".part") or choose
// themselves: what stands there already decides what is done before the
// name is made again. Whatever is removed goes as itself, never what a link
// there leads to.

namespace orvelle {

// What stands at the name, as a handle opened on the name itself shows it.
enum class AtName {
  Nothing,    // gone since the name was found taken
  File,       // a plain file
  Link,       // a reparse point of any kind: a link to a file or a folder, a junction
  Folder,     // a plain folder; only an empty one can go, the system keeps the others
  Elsewhere,  // the name leads elsewhere, or cannot be held as itself
};

// The attributes the handle shows, as what stands at the name.
AtName at_name(bool folder, bool reparse_point);

enum class NameStep {
  Make,    // make the name again
  Remove,  // remove what stands there as itself, then make the name again
  Refuse,  // the name cannot be made
};

// The step after the name was found taken `taken` times. Each removal can
// be followed by something planted again, so the name is given up after
// kNameTries.
NameStep new_name_step(AtName at, int taken);
inline constexpr int kNameTries = 4;

}  // namespace orvelle
