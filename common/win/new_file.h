#pragma once
// A file of ours made new as itself at a name we chose, and moved over the
// caller's name through its own handle: nothing a link planted at either
// name leads to is ever created, written or moved.

#include "common/win/held_entry.h"
#include "common/win_error.h"

#include <windows.h>

#include <string>

namespace orvelle::win {

// Makes a new file at path with the access, sharing and flags asked, plus
// DELETE and FILE_READ_ATTRIBUTES: CREATE_NEW with FILE_FLAG_OPEN_REPARSE_POINT,
// so that a link of any kind at the name counts as taken (without it, a link
// to nothing has what it points to made). The file is kept only when its
// handle shows a plain file of that very name; anything else it made is
// deleted through its handle. What stands at the name (a file, a link, an
// empty folder) is removed as itself and the name made again, a few times at
// most; a folder with entries, or a name that leads elsewhere, is refused.
Result<HeldEntry> create_new_file(const std::wstring& path, DWORD access, DWORD share, DWORD flags);

// Moves the file held (opened with DELETE) over target, replacing what is
// there as itself, a link included: the file that was written is the one
// that is moved, whatever has been put at its name meanwhile.
Status rename_held(HANDLE file, const std::wstring& target);

}  // namespace orvelle::win
