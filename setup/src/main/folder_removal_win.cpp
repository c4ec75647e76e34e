#include "main/folder_removal_win.h"

#include "common/utf.h"
#include "common/win/held_entry.h"
#include "main/answer_files_win.h"
#include "main/folder_listing_win.h"

#include <cstring>
#include <vector>

namespace orvelle::setup {
namespace {

// Enough to check an entry and delete it through its handle, and to list a
// folder; nothing that a planted entry's own permissions could refuse while
// its folder lets us delete it. Others may go on reading and writing what
// they hold, but nobody renames a folder while it is being emptied.
constexpr DWORD kAccess = DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

RemovalOutcome failed(const WinError& e) {
  auto code = [](DWORD win32) { return static_cast<std::uint32_t>(HRESULT_FROM_WIN32(win32)); };
  if (e.code == code(ERROR_FILE_NOT_FOUND) || e.code == code(ERROR_PATH_NOT_FOUND))
    return RemovalOutcome::Gone;
  if (e.code == win::kStoppedOnLink) return RemovalOutcome::Refused;
  return RemovalOutcome::Held;
}

EntryKind kind_of(DWORD attributes) {
  return {(attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0};
}

std::wstring wide(std::u16string_view name) { return std::wstring(name.begin(), name.end()); }

struct HeldFolder : EntrySystem::Held {
  win::HeldEntry entry;
  std::size_t final_size = 0;  // its final path is finals_'s first final_size characters
};

// The walk's file system: every entry opened by the final path of the
// folder that holds it, checked when that folder was opened.
class WindowsEntries : public EntrySystem {
 public:
  explicit WindowsEntries(std::wstring parent_final) : parent_final_(std::move(parent_final)) {}

  Opened open(Held* folder, const ListedEntry& entry) override {
    DWORD access = kAccess | (opened_for_listing(entry.kind) ? FILE_LIST_DIRECTORY : 0);
    std::wstring name = wide(entry.name);
    std::wstring folder_final =
        folder ? finals_.substr(0, static_cast<HeldFolder*>(folder)->final_size) : parent_final_;
    std::wstring path = folder_final + (folder_final.ends_with(L'\\') ? L"" : L"\\") + name;
    auto held = win::hold_entry(path, folder_final, name, access, kShare);
    if (!held) return Opened{nullptr, failed(held.error()), {}};
    auto opened = std::make_unique<HeldFolder>();
    opened->entry = std::move(*held);
    std::wstring().swap(opened->entry.final);
    // Held folders are nested, each opened while the one above it is the
    // deepest held: their final paths are prefixes of one another, kept
    // once, so depth never costs a path per level.
    finals_ = std::move(path);
    opened->final_size = finals_.size();
    EntryKind kind = kind_of(opened->entry.attributes);
    return Opened{std::move(opened), RemovalOutcome::Gone, kind};
  }

  // Listed through the folder's handle: the folder that was checked,
  // whatever its path may lead to meanwhile.
  std::optional<std::vector<ListedEntry>> list(Held& folder) override {
    HANDLE handle = static_cast<HeldFolder&>(folder).entry.handle.get();
    std::vector<ListedEntry> entries;
    alignas(8) std::byte buffer[64 * 1024];
    auto info_class = FileFullDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(handle, info_class, buffer, sizeof buffer)) {
      info_class = FileFullDirectoryInfo;
      for (std::size_t at = 0;;) {
        auto* info = reinterpret_cast<const FILE_FULL_DIR_INFO*>(buffer + at);
        std::u16string name(info->FileNameLength / sizeof(char16_t), u'\0');
        std::memcpy(name.data(), info->FileName, name.size() * sizeof(char16_t));
        entries.push_back(ListedEntry{std::move(name), kind_of(info->FileAttributes)});
        if (info->NextEntryOffset == 0) break;
        at += info->NextEntryOffset;
      }
    }
    if (GetLastError() != ERROR_NO_MORE_FILES) return std::nullopt;
    return entries;
  }

  bool remove(Held& entry) override { return win::delete_held(static_cast<HeldFolder&>(entry).entry).has_value(); }

 private:
  std::wstring parent_final_, finals_;
};

RemovalOutcome remove_at(const std::string& given, Top rule) {
  std::string path = long_folder_path(given);
  while (path.size() > 1 && path.ends_with('\\')) path.pop_back();
  std::size_t cut = path.rfind('\\');
  if (cut == std::string::npos) return RemovalOutcome::Refused;
  auto parent = win::folder_final_path(wide_path(path.substr(0, cut + 1)));
  if (!parent) return failed(parent.error());
  std::wstring top = wide_path(path);
  // What stands there, as the system says it without following it: only a
  // plain folder is opened for listing.
  DWORD attributes = GetFileAttributesW(top.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) attributes = 0;
  std::u16string name = utf8_to_utf16(path.substr(cut + 1));
  WindowsEntries entries(std::move(*parent));
  return remove_tree(entries, ListedEntry{std::move(name), kind_of(attributes)}, rule);
}

}  // namespace

RemovalOutcome remove_folder_tree(const std::string& folder) { return remove_at(folder, Top::FolderTree); }

RemovalOutcome remove_entry_at(const std::string& path) { return remove_at(path, Top::AnyEntry); }

}  // namespace orvelle::setup
