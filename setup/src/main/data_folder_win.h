#pragma once
// The browser's data folder of this process in the user's temporary folder:
// made new by the window at the start (the folders that ended runs left
// behind swept first) and removed on the way out.

#include "common/win/owner.h"
#include "common/win_error.h"

#include <cstdint>
#include <string>

namespace orvelle::setup {

// GetTempPath2W where the system has it (taken at run time, so the program
// still starts on older systems and under Wine), else GetTempPathW; as
// UTF-8, an unpaired surrogate replaced.
Result<std::string> temp_folder();

// The browser's data folder of this run, held open without delete sharing
// for as long as the browser may use it, so that nobody renames it away and
// puts something else at its name.
struct DataFolder {
  std::string path;
  win::Handle held;
};

// This process's data folder (user_data_folder) in the temporary folder as
// temp_folder gave it, made new (make_own_folder); its error, or a folder
// that is not a full path, is the error. The data folders of runs that were
// ended from outside or crashed are removed first (remove_folder_tree), one
// try each: a folder that will not go now goes at a later start.
Result<DataFolder> prepare_data_folder(const Result<std::string>& temp, bool elevated);

// Makes the folder at path (a full path) new: whatever stands at its name is
// removed as itself (remove_entry_at), the folder is made with
// CreateDirectoryW and then opened as itself and checked to be a plain
// folder of that name in its parent; anything else is the error. Made
// elevated, only Administrators and SYSTEM have access to it and to what is
// made in it (admin_only_descriptor), so no unelevated process can plant a
// link inside it while the browser writes there.
Result<win::Handle> make_own_folder(const std::string& path, bool elevated);

// "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)": full control for Administrators and
// SYSTEM, inherited by every file and folder below, nothing inherited from
// above.
Result<win::LocalMemory<void>> admin_only_descriptor();

// Whether this process runs elevated (TokenElevation); not when the system
// cannot say.
bool process_elevated();

// Whether a process of that id may still be running; false only when the
// system says there is no such process or it has ended.
bool process_may_run(std::uint32_t process_id);

// Removes the folder with everything in it (remove_folder_tree, so links
// inside go as links): up to 30 tries 100 ms apart while something in it is
// still held, ending as soon as it is gone. Nothing is reported.
void remove_folder_patiently(const std::string& folder);

}  // namespace orvelle::setup
