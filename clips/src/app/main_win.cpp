// The process entry of orvelle-clips on Windows.

#include "app/run_clips.h"
#include "audio/sound_devices_win.h"
#include "board/storyboard_win.h"

#include "common/win/arguments.h"
#include "common/win/end_process.h"
#include "common/win/error.h"
#include "common/win/standard_streams.h"
#include "common/win/thread_name.h"
#include "play/player_win.h"
#include "record/session_win.h"

// The three win:: set-up calls run before run_clips reads any argument. Each mode is filled with
// its Windows implementation, and run_clips's result goes to win::end_process instead of being
// returned from main.
int main() {
  using namespace orvelle;
  using namespace orvelle::clips;
  win::binary_standard_streams();
  win::install_system_messages();
  win::install_thread_names();
  Modes modes;
  // The lambda drops the RecorderOptions it is given, because the Windows microphone list takes no
  // arguments.
  modes.list_microphones = [](const RecorderOptions&) { return list_microphones_win(); };
  modes.run_record_session = run_record_session_win;
  modes.run_player = run_player_win;
  modes.make_storyboard = run_storyboard_win;
  win::end_process(run_clips(win::utf8_arguments(), modes));
}
