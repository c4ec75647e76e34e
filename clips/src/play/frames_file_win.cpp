#include "play/frames_file_win.h"

#include "common/utf.h"
#include "common/win/error.h"
#include "common/win/new_file.h"
#include "common/win/owner.h"

#include <windows.h>

#include <string>

namespace orvelle::clips {
namespace {

// The folder with its final backslash.
std::expected<std::wstring, std::string> temporary_folder(TempPathFunction get) {
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD n = get(MAX_PATH + 1, folder);
  if (n == 0) return std::unexpected("no temporary folder: " + win::last_error().text());
  if (n > MAX_PATH) return std::unexpected(std::string("no temporary folder: its path is too long"));
  std::wstring path(folder, n);
  // A full path starts at a drive ("X:\") or a share ("\\server\share\"):
  // the system takes the folder from TMP or TEMP, which may name anything.
  const bool full = (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') || path.starts_with(L"\\\\");
  if (!full) return std::unexpected("the temporary folder is not a full path: " +
                                    utf16_to_utf8(std::u16string(path.begin(), path.end())));
  return path;
}

class WinFramesFile final : public FramesFile {
 public:
  WinFramesFile(std::wstring path, win::Handle file, win::Handle mapping, win::MappedView view, std::uint64_t size)
      : path_(utf16_to_utf8(std::u16string(path.begin(), path.end()))), file_(std::move(file)),
        mapping_(std::move(mapping)), view_(std::move(view)), size_(size) {}
  std::span<std::uint8_t> bytes() override { return {static_cast<std::uint8_t*>(view_.get()), size_}; }
  const std::string& path() const override { return path_; }
  // Wakes a waiter of this process on the published word; a reader in
  // another process polls it.
  void published() override { WakeByAddressAll(static_cast<std::uint8_t*>(view_.get()) + kPublishedWordOffset); }

 private:
  std::string path_;
  win::Handle file_, mapping_;
  win::MappedView view_;  // let go before the handles
  std::uint64_t size_;
};

}  // namespace

TempPathFunction system_temp_path() {
  auto two = reinterpret_cast<TempPathFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTempPath2W")));
  return two ? two : GetTempPathW;
}

std::expected<std::unique_ptr<FramesFile>, std::string> create_frames_file_win(std::uint64_t bytes,
                                                                               TempPathFunction temp_path) {
  auto folder = temporary_folder(temp_path);
  if (!folder) return std::unexpected("the frames file: " + folder.error());
  std::wstring path = *folder + L"orvelle-play-" + std::to_wstring(GetCurrentProcessId()) + L".bin";
  // Made new at its name: what a player of the same id left there (a file,
  // a link, an empty folder) is removed as itself, a link never followed.
  auto made = win::create_new_file(path, GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
  if (!made) return std::unexpected("the frames file: " + made.error().text());
  win::Handle file = std::move(made->handle);
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(bytes);
  if (!SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(file.get()))
    return std::unexpected("the frames file: " + win::last_error().text());
  win::Handle mapping(CreateFileMappingW(file.get(), nullptr, PAGE_READWRITE, static_cast<DWORD>(bytes >> 32),
                                         static_cast<DWORD>(bytes), nullptr));
  if (!mapping) return std::unexpected("the frames mapping: " + win::last_error().text());
  win::MappedView view(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!view) return std::unexpected(std::string("the frames view"));
  return std::make_unique<WinFramesFile>(std::move(path), std::move(file), std::move(mapping), std::move(view),
                                         bytes);
}

}  // namespace orvelle::clips
