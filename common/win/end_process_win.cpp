#include "common/win/end_process.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace orvelle::win {

void end_process(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  std::_Exit(code);  // not reached: the call above ends the calling process too
}

}  // namespace orvelle::win
