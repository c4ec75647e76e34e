/*
 * Makes a file new at a name without following whatever stands there, and moves a held file over
 * another name through its handle alone. When CREATE_NEW finds the name taken, create_new_file
 * holds the entry as itself, classifies it, and lets new_name_step, given the attempt number,
 * choose to try again, delete that entry through the held handle, or refuse. A file it makes goes
 * through made_as_itself, which deletes it unless it checks out as a plain file of that name.
 */
#include "common/win/new_file.h"

#include "common/new_name.h"
#include "common/try.h"
#include "common/win/error.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace orvelle::win {
namespace {

// Win32 codes in the HRESULT form that WinError carries, so that is_code can compare them.
WinError code_error(DWORD code) { return WinError{static_cast<std::uint32_t>(HRESULT_FROM_WIN32(code)), {}}; }

bool is_code(const WinError& e, DWORD code) { return e.code == code_error(code).code; }

AtName at_name_of(std::uint32_t attributes) {
  return at_name((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0);
}

// A name that vanished since CREATE_NEW counts as Nothing; any other failure to hold it,
// ERROR_STOPPED_ON_SYMLINK included, counts as Elsewhere.
AtName what_stands(const Result<HeldEntry>& left) {
  if (left) return at_name_of(left->attributes);
  if (is_code(left.error(), ERROR_FILE_NOT_FOUND)) return AtName::Nothing;
  return AtName::Elsewhere;
}

// Kept only when the handle shows a plain file of that name: a system that
// followed a link at the name despite FILE_FLAG_OPEN_REPARSE_POINT made the
// file elsewhere, and that file, new, goes again.
Result<HeldEntry> made_as_itself(Handle file, const std::wstring& path) {
  HeldEntry made;
  made.handle = std::move(file);
  auto place = entry_place(path);
  // A failed folder lookup becomes the error returned, and the file just made is still deleted
  // through its handle.
  Status checked = place ? check_held(made, place->folder_final, place->name) : Status(error(place.error()));
  if (checked && at_name_of(made.attributes) == AtName::File) return made;
  static_cast<void>(delete_held(made));
  return error(checked ? WinError{kStoppedOnLink, {}} : checked.error());
}

}  // namespace

Result<HeldEntry> create_new_file(const std::wstring& path, DWORD access, DWORD share, DWORD flags) {
  for (int taken = 0;; ++taken) {
    // DELETE lets made_as_itself delete the file and rename_held move it; FILE_READ_ATTRIBUTES is
    // what check_held reads with.
    Handle file(CreateFileW(path.c_str(), access | DELETE | FILE_READ_ATTRIBUTES, share, nullptr, CREATE_NEW,
                            flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file) return made_as_itself(std::move(file), path);
    if (GetLastError() != ERROR_FILE_EXISTS) return error(last_error());
    ORVELLE_ASSIGN_OR_RETURN(const EntryPlace place, entry_place(path));
    // Held with DELETE so that a Remove step deletes through this very handle, and with full
    // sharing so that others' open handles do not stop the hold.
    auto left = hold_entry(path, place.folder_final, place.name, DELETE | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    const AtName at = what_stands(left);
    switch (new_name_step(at, taken + 1)) {
      case NameStep::Make:
        break;
      case NameStep::Remove:
        // A folder with entries refuses to go: the name cannot be made.
        ORVELLE_TRY(delete_held(*left));
        break;
      case NameStep::Refuse:
        // Elsewhere passes on why the hold failed; anything else refused reads as
        // ERROR_FILE_EXISTS.
        return error(at == AtName::Elsewhere ? left.error() : code_error(ERROR_FILE_EXISTS));
    }
  }
}

Status rename_held(HANDLE file, const std::wstring& target) {
  const std::size_t name_bytes = target.size() * sizeof(wchar_t);
  // The header up to FileName, then the name, then a terminator: an 8-character target takes 16
  // name bytes and 2 more.
  std::vector<std::byte> buffer(offsetof(FILE_RENAME_INFO, FileName) + name_bytes + sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  // The length is in bytes and leaves the terminator out.
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(info->FileName, target.c_str(), name_bytes + sizeof(wchar_t));
  if (!SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size())))
    return error(last_error());
  return {};
}

}  // namespace orvelle::win
