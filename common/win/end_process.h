#pragma once
// The end of a console program that reads commands on standard input.

namespace orvelle::win {

// Flushes standard output and standard error and ends the process with
// code at once. The runtime's own exit takes every stream's lock to flush
// it, and the command reader may be blocked in a read that holds standard
// input's: the process would stay until the client closed its end of the
// pipe, however long after the last line.
[[noreturn]] void end_process(int code);

}  // namespace orvelle::win
