/*
 * Puts stdin, stdout and stderr in binary mode: no newline translation either way.
 */
#include "common/win/standard_streams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace orvelle::win {

void binary_standard_streams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace orvelle::win
