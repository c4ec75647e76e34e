/*
 * Finds the user's temporary folder, makes this run's browser data folder in it and removes such
 * folders again. prepare_data_folder takes temp_folder's result, sweeps the folders of runs whose
 * process no longer runs (process_may_run), then calls make_own_folder. That clears the name
 * through remove_entry_at, creates the folder (with admin_only_descriptor when elevated) and hands
 * back a handle that keeps it in place until remove_folder_patiently takes it down.
 */
#include "main/data_folder_win.h"

#include "common/path_join.h"
#include "common/utf.h"
#include "common/win/error.h"
#include "common/win/held_entry.h"
#include "common/win/owner.h"
#include "main/answer_files_win.h"
#include "main/data_folder.h"
#include "main/folder_listing_win.h"
#include "main/folder_removal_win.h"

#include <windows.h>
#include <sddl.h>

namespace orvelle::setup {
namespace {

using GetTempPath2WFn = DWORD(WINAPI*)(DWORD, LPWSTR);

// The system's text for the code follows the prefix; with no text the prefix stands alone, so the
// message never ends in a bare colon.
WinError temp_error(WinError e) {
  std::string text = win::system_message(e.code);
  return WinError{e.code, text.empty() ? "temporary folder" : "temporary folder: " + text};
}

}  // namespace

Result<std::string> temp_folder() {
  // Both functions share one signature, so the pointer starts at GetTempPathW and is swapped only
  // when the lookup finds the newer one.
  auto get = &GetTempPathW;
  if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
    if (FARPROC p = GetProcAddress(kernel, "GetTempPath2W"))
      get = reinterpret_cast<GetTempPath2WFn>(reinterpret_cast<void*>(p));
  }
  std::wstring buffer(MAX_PATH + 1, L'\0');
  while (true) {
    DWORD n = get(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0) return error(temp_error(win::last_error()));
    // n below the buffer size is the length copied, without the terminating null: with 261 slots
    // and a 10-character path, the buffer is cut to 10.
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(n + 1);  // n is then the size it needs
  }
  return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer.data()),
                                           buffer.size()));
}

bool process_may_run(std::uint32_t process_id) {
  win::Handle process(
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  // Access denied, for one, is a process that exists.
  if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
  // A zero wait only asks: a signalled handle means the process has ended; a timeout, or a failed
  // wait, counts as maybe running.
  return WaitForSingleObject(process.get(), 0) != WAIT_OBJECT_0;
}

Result<win::LocalMemory<void>> admin_only_descriptor() {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", SDDL_REVISION_1, &descriptor, nullptr))
    return error(win::last_error());
  return win::LocalMemory<void>(descriptor);
}

bool process_elevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  // Owned only once the open succeeded, so the token is closed on every path below.
  win::Handle owned(token);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  return GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
         elevation.TokenIsElevated != 0;
}

Result<win::Handle> make_own_folder(const std::string& path, bool elevated) {
  auto failed = [&](const WinError& e) {
    std::string text = error_message(e.code, e.message);
    return error(WinError{e.code, "browser data folder " + path + (text.empty() ? "" : ": " + text)});
  };
  std::string full = long_path_form(path);
  std::wstring wide = wide_path(full);
  std::size_t cut = wide.rfind(L'\\');
  auto parent = win::folder_final_path(wide.substr(0, cut + 1));
  if (!parent) return failed(parent.error());
  // What stays there (a link Wine opens as its target, something held) makes
  // the folder fail to be made, which ends the start.
  (void)remove_entry_at(full);
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
  // Declared outside the branch so the descriptor outlives CreateDirectoryW, which reads it
  // through security.
  win::LocalMemory<void> descriptor;
  if (elevated) {
    auto made = admin_only_descriptor();
    if (!made) return failed(made.error());
    descriptor = std::move(*made);
    security.lpSecurityDescriptor = descriptor.get();
  }
  if (!CreateDirectoryW(wide.c_str(), elevated ? &security : nullptr)) return failed(win::last_error());
  auto held = win::hold_entry(wide, *parent, wide.substr(cut + 1), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!held) return failed(held.error());
  // A name that is no plain folder once made, such as a link put there in between, is the error
  // kStoppedOnLink.
  if ((held->attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (held->attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return failed(WinError{win::kStoppedOnLink, {}});
  return std::move(held->handle);
}

Result<DataFolder> prepare_data_folder(const Result<std::string>& temp, bool elevated) {
  if (!temp) return error(temp.error());
  auto own = user_data_folder(*temp, GetCurrentProcessId());
  if (!own)
    return error(WinError{static_cast<std::uint32_t>(HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME)),
                          "temporary folder: not a full path: " + *temp});
  WindowsLister lister;
  // A temporary folder that cannot be listed skips the sweep; each stale folder gets one removal,
  // its outcome ignored.
  if (auto entries = lister.list(*temp)) {
    for (const std::string& name : stale_data_folders(*entries, process_may_run))
      (void)remove_folder_tree(join_path(*temp, name));
  }
  auto held = make_own_folder(*own, elevated);
  if (!held) return error(held.error());
  return DataFolder{std::move(*own), std::move(*held)};
}

void remove_folder_patiently(const std::string& folder) {
  // The browser's processes may still hold files a moment after the view
  // has closed; once the folder is gone, or something in it is refused,
  // there is nothing left to wait for.
  for (int tries = 1;; ++tries) {
    // tries counts removals done, starting at 1, so with kRemovalTries at 30 at most 30 removals
    // run, with 29 pauses between them.
    if (!try_removal_again(remove_folder_tree(folder), tries)) return;
    Sleep(static_cast<DWORD>(kRemovalGap.count()));
  }
}

}  // namespace orvelle::setup
