#include "board/board_files_win.h"

#include "common/try.h"
#include "common/win/error.h"
#include "common/win/held_entry.h"
#include "common/win/new_file.h"
#include "mp4/clip_files_win.h"

#include <windows.h>

#include <algorithm>

namespace orvelle::clips {
namespace {

// FILETIME counts 100 ns from 1601; the index counts milliseconds from 1970.
constexpr std::uint64_t kUnixEpoch = 116'444'736'000'000'000;
constexpr std::size_t kMaxWrite = 1u << 30;

Status write_all(HANDLE file, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kMaxWrite));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return error(win::last_error());
    if (written == 0) return error(win::hresult_error(HRESULT_FROM_WIN32(ERROR_WRITE_FAULT)));
    bytes = bytes.subspan(written);
  }
  return {};
}

// The part is made new, written and moved over the target through its own
// handle: a link planted at its name is never written through, and what is
// moved is the picture written, whatever was put at the name meanwhile. A
// part that could not be written or moved only takes room: it goes.
Status write_then_move(const std::wstring& part, const std::wstring& target,
                       std::span<const std::uint8_t> bytes) {
  ORVELLE_ASSIGN_OR_RETURN(const win::HeldEntry file,
                           win::create_new_file(part, GENERIC_WRITE | DELETE, 0, FILE_ATTRIBUTE_NORMAL));
  Status written = write_all(file.handle.get(), bytes);
  if (written) written = win::rename_held(file.handle.get(), target);
  if (!written) static_cast<void>(win::delete_held(file));
  return written;
}

}  // namespace

Status Win32BoardFiles::write_part_file(const std::string& target, std::span<const std::uint8_t> bytes) {
  ORVELLE_ASSIGN_OR_RETURN(const std::wstring wide_target, windows_path(target));
  ORVELLE_ASSIGN_OR_RETURN(const std::wstring part, windows_path(target + ".part"));
  return write_then_move(part, wide_target, bytes);
}

Status Win32BoardFiles::remove(const std::string& path) {
  ORVELLE_ASSIGN_OR_RETURN(const std::wstring wide, windows_path(path));
  if (DeleteFileW(wide.c_str())) return {};
  const DWORD failure = GetLastError();
  if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND) return {};
  return error(win::hresult_error(HRESULT_FROM_WIN32(failure)));
}

BoardSource Win32BoardFiles::facts(const std::string& path) {
  auto wide = windows_path(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!wide || !GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data)) return {};
  const std::uint64_t written =
      (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
  return {(std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
          written < kUnixEpoch ? 0 : (written - kUnixEpoch) / 10'000};
}

}  // namespace orvelle::clips
