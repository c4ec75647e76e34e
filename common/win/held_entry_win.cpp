#include "common/win/held_entry.h"

#include "common/try.h"
#include "common/win/error.h"

namespace orvelle::win {

Result<std::wstring> final_path(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    DWORD n = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return error(last_error());
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(n + 1);  // n is then the size it needs
  }
}

Result<std::wstring> folder_final_path(const std::wstring& folder) {
  Handle h(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h) return error(last_error());
  return final_path(h.get());
}

Result<EntryPlace> entry_place(const std::wstring& path) {
  std::size_t cut = path.find_last_of(L"\\/");
  std::wstring folder = cut == std::wstring::npos ? L"." : path.substr(0, cut + 1);
  auto folder_final = folder_final_path(folder);
  if (!folder_final) return error(folder_final.error());
  return EntryPlace{std::move(*folder_final), cut == std::wstring::npos ? path : path.substr(cut + 1)};
}

Status check_held(HeldEntry& e, const std::wstring& folder_final, const std::wstring& name) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(e.handle.get(), FileAttributeTagInfo, &tag, sizeof tag))
    return error(last_error());
  e.attributes = tag.FileAttributes;
  auto final = final_path(e.handle.get());
  if (!final) return error(final.error());
  // Names compare as the file system does, without regard to case.
  std::wstring expected = folder_final;
  if (!expected.ends_with(L'\\')) expected += L'\\';
  expected += name;
  if (CompareStringOrdinal(final->c_str(), static_cast<int>(final->size()), expected.c_str(),
                           static_cast<int>(expected.size()), TRUE) != CSTR_EQUAL)
    return error(WinError{kStoppedOnLink, {}});
  e.final = std::move(*final);
  return {};
}

Result<HeldEntry> hold_entry(const std::wstring& path, const std::wstring& folder_final,
                             const std::wstring& name, DWORD access, DWORD share) {
  HeldEntry e;
  e.handle = Handle(CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr,
                                OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!e.handle) return error(last_error());
  ORVELLE_TRY(check_held(e, folder_final, name));
  return e;
}

namespace {

// FileDispositionInfoEx, its FILE_DISPOSITION_INFO_EX and its flags, as
// documented: mingw-w64 names them only for targets newer than ours.
constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
struct DispositionInfoEx {
  DWORD flags;
};
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kPosixSemantics = 0x2;
constexpr DWORD kIgnoreReadOnly = 0x10;

// The system, or the file system the entry is on, does not take the
// extended disposition (before Windows 10 1809, FAT, network shares).
bool extended_disposition_not_taken(DWORD code) {
  return code == ERROR_INVALID_PARAMETER || code == ERROR_NOT_SUPPORTED ||
         code == ERROR_INVALID_FUNCTION;
}

bool same_file(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x{}, y{};
  return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

Status set_attributes(HANDLE handle, DWORD attributes) {
  FILE_BASIC_INFO basic{};  // zero times leave the times alone
  basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  if (!SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic))
    return error(last_error());
  return {};
}

Status mark_deleted(HANDLE handle) {
  FILE_DISPOSITION_INFO gone{TRUE};
  if (!SetFileInformationByHandle(handle, FileDispositionInfo, &gone, sizeof gone))
    return error(last_error());
  return {};
}

}  // namespace

Status delete_held(const HeldEntry& e) {
  HANDLE handle = e.handle.get();
  // The name goes at once, even while others hold the file, and a
  // read-only file goes without its attribute being touched.
  DispositionInfoEx gone{kDispositionDelete | kPosixSemantics | kIgnoreReadOnly};
  if (SetFileInformationByHandle(handle, kDispositionInfoEx, &gone, sizeof gone)) return {};
  if (!extended_disposition_not_taken(GetLastError())) return error(last_error());
  if (!(e.attributes & FILE_ATTRIBUTE_READONLY)) return mark_deleted(handle);

  // Attributes belong to the file, not to the name: clearing read-only on a
  // file with other names would leave it writable through them.
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
    return error(last_error());
  if (standard.NumberOfLinks != 1)
    return error(WinError{static_cast<std::uint32_t>(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)),
                          "read-only file with other names"});
  // Changing attributes takes an access the entry was not opened with:
  // asked for through the held handle, so it is the same file, and checked.
  Handle writer(ReOpenFile(handle, FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS));
  if (!writer) return error(last_error());
  if (!same_file(handle, writer.get())) return error(WinError{kStoppedOnLink, {}});
  // Only the attributes a caller may set.
  DWORD kept = e.attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (auto cleared = set_attributes(writer.get(), kept); !cleared) return cleared;
  Status deleted = mark_deleted(handle);
  // A file that stays keeps what it was.
  if (!deleted) (void)set_attributes(writer.get(), kept | FILE_ATTRIBUTE_READONLY);
  return deleted;
}

}  // namespace orvelle::win
