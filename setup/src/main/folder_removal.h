#pragma once
// How a folder is taken down without ever following a link: what is done
// with each entry, given what the system says it is, the walk that does it
// with a stack of its own, and how long a removal that others still hold up
// is tried again.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvelle::setup {

// What stands at a name: as a listing says it, or as its handle does.
struct EntryKind {
  bool directory = false;
  bool reparse_point = false;  // of any kind, a link whatever its tag says
};

// A listed entry. The name stays in the file system's UTF-16 from the
// listing to the open: a name that is not valid text (an unpaired
// surrogate) is still the name it was.
struct ListedEntry {
  std::u16string name;
  EntryKind kind;
};

enum class EntryRemoval {
  Refuse,      // left as it is: at the top of a tree, anything but a plain folder
  Walk,        // a plain folder: emptied first, then removed
  RemoveLink,  // a link to a folder, or any folder reparse point: the link goes, never its target
  RemoveFile,  // a file, or a link to one: the name goes, never its target
};

// Where the walk starts: a folder tree, which is only ever walked when it is
// a plain folder of its own, or a name of ours, where whatever stands goes
// as itself (a folder with everything in it, a link or a file).
enum class Top { FolderTree, AnyEntry };

// The step for an entry, given what its handle says it is.
EntryRemoval entry_removal(EntryKind kind, bool top, Top rule);

// Only a plain folder is opened for listing; everything else is opened with
// no more than it takes to remove it.
bool opened_for_listing(EntryKind listed);

// A removal's outcome, from best to worst: several combine to the worst.
enum class RemovalOutcome {
  Removed,
  Gone,     // nothing was there
  Refused,  // an entry that is not what it was listed as, or leads elsewhere: left, never retried
  Held,     // something could not go now (a file still open, a folder not yet empty)
};
RemovalOutcome worse(RemovalOutcome a, RemovalOutcome b);

// What the walk asks of the file system. Every entry is opened as itself
// and checked to be the entry of its name in the folder being emptied,
// which stays held (opened) until it is removed.
class EntrySystem {
 public:
  class Held {
   public:
    virtual ~Held() = default;
  };
  struct Opened {
    std::unique_ptr<Held> held;  // empty: failure says why
    RemovalOutcome failure = RemovalOutcome::Gone;
    EntryKind kind;  // as the handle says
  };
  virtual ~EntrySystem() = default;
  // The entry in the held folder, or the top (folder empty), opened for
  // listing when opened_for_listing(entry.kind).
  virtual Opened open(Held* folder, const ListedEntry& entry) = 0;
  // The held folder's entries, "." and ".." among them or not; nothing when
  // it cannot be listed.
  virtual std::optional<std::vector<ListedEntry>> list(Held& folder) = 0;
  // Marks the held entry to go; false when it cannot go now.
  virtual bool remove(Held& entry) = 0;
};

// One try at removing top with everything below it. Depth costs heap, never
// the thread's stack; a folder with something left in it is left too.
RemovalOutcome remove_tree(EntrySystem& system, const ListedEntry& top, Top rule);

// The browser's processes may hold files a moment after its view has
// closed: a held removal is tried up to kRemovalTries times, kRemovalGap
// apart; any other outcome ends it.
inline constexpr int kRemovalTries = 30;
inline constexpr std::chrono::milliseconds kRemovalGap{100};
bool try_removal_again(RemovalOutcome last, int tries_done);

}  // namespace orvelle::setup
