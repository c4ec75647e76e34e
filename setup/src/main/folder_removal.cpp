#include "main/folder_removal.h"

#include <algorithm>

namespace orvelle::setup {

EntryRemoval entry_removal(EntryKind kind, bool top, Top rule) {
  bool plain_folder = kind.directory && !kind.reparse_point;
  if (top && rule == Top::FolderTree) return plain_folder ? EntryRemoval::Walk : EntryRemoval::Refuse;
  if (!kind.directory) return EntryRemoval::RemoveFile;
  return kind.reparse_point ? EntryRemoval::RemoveLink : EntryRemoval::Walk;
}

bool opened_for_listing(EntryKind listed) { return listed.directory && !listed.reparse_point; }

RemovalOutcome worse(RemovalOutcome a, RemovalOutcome b) { return std::max(a, b); }

namespace {

// A folder being emptied: held, its listing, how far it got.
struct Level {
  std::unique_ptr<EntrySystem::Held> held;
  std::vector<ListedEntry> entries;
  std::size_t next = 0;
  RemovalOutcome outcome = RemovalOutcome::Removed;
};

bool dots(std::u16string_view name) { return name == u"." || name == u".."; }

}  // namespace

RemovalOutcome remove_tree(EntrySystem& system, const ListedEntry& top, Top rule) {
  std::vector<Level> stack;
  // Opens one entry and removes it, or pushes it when it is a folder to
  // empty first (no outcome yet).
  auto visit = [&](EntrySystem::Held* folder, const ListedEntry& entry) -> std::optional<RemovalOutcome> {
    EntrySystem::Opened opened = system.open(folder, entry);
    if (!opened.held) return opened.failure;
    switch (entry_removal(opened.kind, folder == nullptr, rule)) {
      case EntryRemoval::Refuse:
        return RemovalOutcome::Refused;
      case EntryRemoval::Walk: {
        // Listed as something else, so opened without listing access: not
        // what it was a moment ago.
        if (!opened_for_listing(entry.kind)) return RemovalOutcome::Refused;
        auto entries = system.list(*opened.held);
        if (!entries) return RemovalOutcome::Held;
        stack.push_back(Level{std::move(opened.held), std::move(*entries)});
        return std::nullopt;
      }
      case EntryRemoval::RemoveLink:
      case EntryRemoval::RemoveFile:
        break;
    }
    return system.remove(*opened.held) ? RemovalOutcome::Removed : RemovalOutcome::Held;
  };

  if (auto done = visit(nullptr, top)) return *done;
  while (true) {
    Level& level = stack.back();
    if (level.next < level.entries.size()) {
      ListedEntry entry = std::move(level.entries[level.next++]);
      if (dots(entry.name)) continue;
      // visit may push, which moves the levels: the reference is not used after it.
      if (auto done = visit(level.held.get(), entry))
        stack.back().outcome = worse(stack.back().outcome, *done);
      continue;
    }
    // A folder with something left in it cannot go yet.
    RemovalOutcome outcome = level.outcome;
    if (outcome == RemovalOutcome::Removed || outcome == RemovalOutcome::Gone)
      outcome = system.remove(*level.held) ? RemovalOutcome::Removed : RemovalOutcome::Held;
    stack.pop_back();
    if (stack.empty()) return outcome;
    stack.back().outcome = worse(stack.back().outcome, outcome);
  }
}

bool try_removal_again(RemovalOutcome last, int tries_done) {
  return last == RemovalOutcome::Held && tries_done < kRemovalTries;
}

}  // namespace orvelle::setup
