/*
 * Checks the removal rules of folder_removal.h against a file system the test builds itself. The
 * pure decisions come first: how entry_removal treats each kind of entry inside a tree or at its
 * top, which entries opened_for_listing opens with listing access, when try_removal_again retries
 * and how worse ranks two outcomes. FakeEntries then stands in for the disk as an EntrySystem.
 * That lets remove_tree be driven through open, list and remove while the test counts how often a
 * link is listed or an entry is opened for listing.
 */
#include "main/folder_removal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvelle::setup {
namespace {

using O = RemovalOutcome;

TEST(FolderRemoval, ALinkIsNeverEnteredAndOnlyAPlainTopFolderIsWalked) {
  // The two flags are directory and reparse_point, in the order the trace below prints them.
  constexpr EntryKind kFolder{true, false}, kFolderLink{true, true}, kFile{false, false},
      kFileLink{false, true};
  struct Case {
    EntryKind kind;
    EntryRemoval inside, tree_top, name_top;
    bool listing;
  } cases[] = {
      {kFolder, EntryRemoval::Walk, EntryRemoval::Walk, EntryRemoval::Walk, true},
      {kFolderLink, EntryRemoval::RemoveLink, EntryRemoval::Refuse, EntryRemoval::RemoveLink, false},
      {kFile, EntryRemoval::RemoveFile, EntryRemoval::Refuse, EntryRemoval::RemoveFile, false},
      {kFileLink, EntryRemoval::RemoveFile, EntryRemoval::Refuse, EntryRemoval::RemoveFile, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind.directory << c.kind.reparse_point);
    // Inside a tree both rules agree; they differ only at the top, where FolderTree refuses
    // anything but a plain folder and AnyEntry removes a link or file as itself.
    EXPECT_EQ(entry_removal(c.kind, false, Top::FolderTree), c.inside);
    EXPECT_EQ(entry_removal(c.kind, false, Top::AnyEntry), c.inside);
    EXPECT_EQ(entry_removal(c.kind, true, Top::FolderTree), c.tree_top);
    EXPECT_EQ(entry_removal(c.kind, true, Top::AnyEntry), c.name_top);
    EXPECT_EQ(opened_for_listing(c.kind), c.listing);
  }
}

TEST(FolderRemoval, OnlyWhatIsStillHeldIsTriedAgainAndNotForever) {
  struct Case {
    O last;
    int tries_done;
    bool again;
  } cases[] = {
      {O::Held, 1, true},     {O::Held, kRemovalTries - 1, true}, {O::Held, kRemovalTries, false},
      {O::Removed, 1, false}, {O::Gone, 1, false},                {O::Refused, 1, false},
  };
  // Held is retried while tries_done is below kRemovalTries and stops once it reaches it; Removed,
  // Gone and Refused never retry.
  for (const Case& c : cases)
    EXPECT_EQ(try_removal_again(c.last, c.tries_done), c.again)
        << int(c.last) << " after " << c.tries_done;
  // Held outweighs a refusal (what is held may still go), a refusal outweighs success.
  EXPECT_EQ(worse(O::Refused, O::Held), O::Held);
  EXPECT_EQ(worse(O::Removed, O::Refused), O::Refused);
  // Gone ranks above Removed, so of the two worse reports Gone.
  EXPECT_EQ(worse(O::Gone, O::Removed), O::Gone);
}

// A file system of the test's own, flat so that a deep tree costs no
// recursion here either. What a listing says may differ from what an open
// finds (listed_as), as when an entry is replaced in between.
class FakeEntries : public EntrySystem {
 public:
  // One entry; parent and children are indexes into nodes, and node 0 is the top, with parent -1.
  struct Node {
    std::u16string name;
    // kind is what an open finds, listed_as what a listing of its parent reports; add sets both
    // alike.
    EntryKind kind, listed_as;
    int parent = -1;
    std::vector<int> children = {};
    // removed marks an entry gone without erasing it, so every index stays valid; held_open makes
    // each open of it report Held.
    bool removed = false, held_open = false;
  };
  std::vector<Node> nodes;
  // listings_of_links counts lists of a link or a non-folder and should stay zero;
  // opened_with_listing counts opens whose listed kind asks for listing access.
  int listings_of_links = 0, opened_with_listing = 0;

  FakeEntries() { nodes.push_back(Node{u"top", {true, false}, {true, false}}); }
  int add(int parent, std::u16string name, EntryKind kind) {
    nodes.push_back(Node{std::move(name), kind, kind, parent});
    nodes[parent].children.push_back(static_cast<int>(nodes.size() - 1));
    return static_cast<int>(nodes.size() - 1);
  }
  int left() const {
    return static_cast<int>(std::ranges::count_if(nodes, [](const Node& n) { return !n.removed; }));
  }

  struct Opened : Held {
    int node;
    explicit Opened(int n) : node(n) {}
  };
  // A null folder opens the top itself; otherwise the entry is looked up by name among the
  // folder's children not yet removed.
  EntrySystem::Opened open(Held* folder, const ListedEntry& entry) override {
    int found = -1;
    if (!folder) {
      found = nodes[0].removed ? -1 : 0;
    } else {
      for (int child : nodes[static_cast<Opened*>(folder)->node].children)
        if (!nodes[child].removed && nodes[child].name == entry.name) found = child;
    }
    // Missing reports Gone and held reports Held, both with no handle; a good open reports the
    // node's real kind, not its listed one, so remove_tree can compare them.
    if (found < 0) return {nullptr, O::Gone, {}};
    if (nodes[found].held_open) return {nullptr, O::Held, {}};
    opened_with_listing += opened_for_listing(entry.kind);
    return {std::make_unique<Opened>(found), O::Gone, nodes[found].kind};
  }
  std::optional<std::vector<ListedEntry>> list(Held& folder) override {
    const Node& n = nodes[static_cast<Opened&>(folder).node];
    if (n.kind.reparse_point || !n.kind.directory) ++listings_of_links;
    // The dot entries come first as in a real listing, so the walk has to skip them itself.
    std::vector<ListedEntry> entries = {{u".", {true, false}}, {u"..", {true, false}}};
    for (int child : n.children)
      if (!nodes[child].removed) entries.push_back({nodes[child].name, nodes[child].listed_as});
    return entries;
  }
  bool remove(Held& entry) override {
    Node& n = nodes[static_cast<Opened&>(entry).node];
    // A link goes whatever its target holds; a folder only once empty.
    if (!n.kind.reparse_point && std::ranges::any_of(n.children, [&](int c) { return !nodes[c].removed; }))
      return false;
    n.removed = true;
    return true;
  }
};

TEST(FolderRemoval, AWalkRemovesLinksAsLinksAndLeavesAFolderWithSomethingLeft) {
  FakeEntries fs;
  int web = fs.add(0, u"EBWebView", {true, false});
  fs.add(web, u"Local State", {false, false});
  int link = fs.add(web, u"inner", {true, true});
  fs.add(link, u"precious.txt", {false, false});  // the link's target, never entered
  // A name with a lone surrogate, which has no UTF-8 form, still lets the walk end as Removed.
  fs.add(0, std::u16string(u"bad-\xD800-name"), {false, false});
  EXPECT_EQ(remove_tree(fs, {u"top", {true, false}}, Top::FolderTree), O::Removed);
  EXPECT_EQ(fs.listings_of_links, 0);
  // The link adds no listing open, because its listed kind is a link.
  EXPECT_EQ(fs.opened_with_listing, 2);  // top and EBWebView only
  EXPECT_TRUE(fs.nodes[link].removed);
  EXPECT_FALSE(fs.nodes[link + 1].removed);

  // A file still held keeps its folders; the rest goes.
  FakeEntries held;
  int a = held.add(0, u"a", {true, false});
  int kept = held.add(a, u"Cookies", {false, false});
  held.add(0, u"b", {false, false});
  held.nodes[kept].held_open = true;
  EXPECT_EQ(remove_tree(held, {u"top", {true, false}}, Top::FolderTree), O::Held);
  // b goes; a stays because Cookies in it cannot be opened, and the outcome is Held rather than
  // Removed.
  EXPECT_EQ(held.left(), 3);  // top, a, Cookies
  held.nodes[kept].held_open = false;
  EXPECT_EQ(remove_tree(held, {u"top", {true, false}}, Top::FolderTree), O::Removed);
  // With the top itself removed, open finds nothing there and the tree reports Gone.
  EXPECT_EQ(remove_tree(held, {u"top", {true, false}}, Top::FolderTree), O::Gone);
}

TEST(FolderRemoval, WhatIsNotWhatItWasListedAsIsRefused) {
  struct Case {
    EntryKind top_kind;
    Top rule;
    O outcome;
    int left;
  } cases[] = {
      {{true, true}, Top::FolderTree, O::Refused, 1},   // a link at the top of a tree
      {{false, false}, Top::FolderTree, O::Refused, 1},
      {{true, true}, Top::AnyEntry, O::Removed, 0},     // at a name of ours: goes as itself
      {{false, false}, Top::AnyEntry, O::Removed, 0},
  };
  for (const Case& c : cases) {
    FakeEntries fs;
    fs.nodes[0].kind = c.top_kind;
    // Only the top's real kind and the listed entry change; its listed_as stays a plain folder.
    EXPECT_EQ(remove_tree(fs, {u"top", c.top_kind}, c.rule), c.outcome);
    // Refused leaves the top alone, so one entry is left; under AnyEntry it goes as itself,
    // leaving none.
    EXPECT_EQ(fs.left(), c.left);
    EXPECT_EQ(fs.listings_of_links, 0);
  }
  // Listed as a file, a folder when opened: it was opened without listing
  // access, and is left with its folder.
  FakeEntries swapped;
  int sub = swapped.add(0, u"sub", {true, false});
  // Only listed_as changes, so the listing says file while the open finds a folder.
  swapped.nodes[sub].listed_as = {false, false};
  EXPECT_EQ(remove_tree(swapped, {u"top", {true, false}}, Top::FolderTree), O::Refused);
  // The top stays because sub under it was never removed.
  EXPECT_EQ(swapped.left(), 2);
}

TEST(FolderRemoval, DepthCostsHeapNotStack) {
  FakeEntries fs;
  int at = 0;
  // A hundred thousand nested folders: a walk that recursed once per level could overflow the
  // stack, and FakeEntries itself never recurses over depth.
  constexpr int kLevels = 100'000;
  for (int level = 0; level < kLevels; ++level) at = fs.add(at, u"d", {true, false});
  fs.add(at, u"x.txt", {false, false});
  EXPECT_EQ(remove_tree(fs, {u"top", {true, false}}, Top::FolderTree), O::Removed);
  EXPECT_EQ(fs.left(), 0);
}

}  // namespace
}  // namespace orvelle::setup
