#include "main/answer_files_win.h"

#include "common/utf.h"
#include "common/win/held_entry.h"
#include "common/win/new_file.h"

#include <windows.h>

namespace orvelle::setup {
namespace {

bool write_text(HANDLE file, std::string_view text) {
  DWORD written = 0;
  return WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

// A move refused as one over a name held open without delete sharing is
// (the system says so with either code; whatever else gives them, a folder
// or a read-only file, fails the checks of the write in place).
bool held_open(const WinError& e) {
  return e.code == static_cast<std::uint32_t>(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) ||
         e.code == static_cast<std::uint32_t>(HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
}

// The installer's file as itself, written only when it is a plain file of
// that name with no other name: a link there, or a hard link whose file
// has other names too, would carry the text to a file that is not only the
// installer's.
bool write_in_place(const std::wstring& target, std::string_view text) {
  auto place = win::entry_place(target);
  if (!place) return false;
  auto held = win::hold_entry(target, place->folder_final, place->name, GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!held || (held->attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) return false;
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(held->handle.get(), FileStandardInfo, &standard, sizeof standard) ||
      standard.NumberOfLinks != 1)
    return false;
  return SetEndOfFile(held->handle.get()) && write_text(held->handle.get(), text);
}

}  // namespace

std::wstring wide_path(std::string_view utf8) {
  std::u16string w = utf8_to_utf16(utf8);
  return std::wstring(w.begin(), w.end());
}

bool write_answer(const std::string& path, std::string_view text) {
  if (path.empty()) return false;
  std::wstring target = wide_path(path);
  // The part's name is ours, not the installer's: one that cannot be made
  // new as itself is no answer, and never a reason to write the name itself.
  auto part = win::create_new_file(target + L".part", GENERIC_WRITE | DELETE, 0, FILE_ATTRIBUTE_NORMAL);
  if (!part) return false;
  Status moved = error(WinError{});
  if (write_text(part->handle.get(), text)) moved = win::rename_held(part->handle.get(), target);
  if (moved) return true;
  static_cast<void>(win::delete_held(*part));
  return held_open(moved.error()) && write_in_place(target, text);
}

}  // namespace orvelle::setup
