#pragma once
// The frames file on Windows: a temporary, delete-on-close file in the
// system's temporary folder, mapped whole; it disappears once the last
// handle to it closes, the client's included.

#include "play/frames_writer.h"

#include <windows.h>

#include <expected>
#include <memory>
#include <string>

namespace orvelle::clips {

// How the temporary folder is asked for: GetTempPath2W where the system has
// it (it keeps a service's files out of the shared folder), else
// GetTempPathW; a test puts one in its place that fails.
using TempPathFunction = DWORD(WINAPI*)(DWORD, LPWSTR);
TempPathFunction system_temp_path();

// A folder that cannot be had, or that is not a full path, fails the
// creation: the file is never made in the working folder, whose path the
// client would resolve against its own.
std::expected<std::unique_ptr<FramesFile>, std::string> create_frames_file_win(
    std::uint64_t bytes, TempPathFunction temp_path = system_temp_path());

}  // namespace orvelle::clips
