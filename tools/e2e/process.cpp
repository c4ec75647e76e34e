/*
 * Runs child programs for the end-to-end tests, either directly or through the Wine runner named
 * by ORVELLE_WINE_RUN. run_process starts a program with three pipes, writes its input while
 * collecting its standard output and error under one deadline, then reaps it and reports the exit
 * code. Background keeps a program running with one pipe each way: send writes lines, next_line
 * and lines_until read lines under deadlines, and wait or the destructor ends it. Every child gets
 * its own process group, so a kill sent to the negative pid also reaches Wine's descendants.
 */
#include "tools/e2e/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

// Passed to posix_spawn so the child inherits this process's environment.
extern char** environ;

namespace orvelle::e2e {
namespace {

// A process group of its own (so Wine's children end with it), and SIGPIPE
// at its default: the tests ignore it, an ignored signal survives exec, and
// the program should start as a client would start it.
void spawn_attributes(posix_spawnattr_t& attr) {
  posix_spawnattr_init(&attr);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &pipe_signal);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
}

}  // namespace

Outcome run_process(const std::vector<std::string>& argv, const std::string& input,
                    std::chrono::seconds deadline) {
  Outcome outcome;
  int in[2], out[2], err[2];
  // Close-on-exec keeps the parent's pipe ends out of this child and out of any later child; the
  // dup2 copies onto 0, 1 and 2 do not carry the flag, so the child keeps those.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return outcome;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawnattr_t attr;
  spawn_attributes(attr);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The parent drops the child's ends, so end of file on out and err comes once the child and
  // everything that inherited those ends have exited.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return outcome;
  }
  // A write to a child that closed its input then fails with EPIPE instead of killing the test
  // process.
  signal(SIGPIPE, SIG_IGN);
  std::size_t written = 0;
  // With no input, the child sees end of input at once.
  if (input.empty()) close(in[1]), in[1] = -1;
  auto until = std::chrono::steady_clock::now() + deadline;
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    // On timeout the whole group is killed and the output gathered so far is kept; exit_code keeps
    // its default unless the child exited normally.
    if (left.count() <= 0) {
      kill(-pid, SIGKILL);
      break;
    }
    // A negative descriptor makes poll skip that entry, so finished streams and a closed input
    // pipe drop out of the poll.
    pollfd fds[3] = {{out_open ? out[0] : -1, POLLIN, 0},
                     {err_open ? err[0] : -1, POLLIN, 0},
                     {in[1], POLLOUT, 0}};
    if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    char buffer[65536];
    for (int k = 0; k < 2; ++k) {
      // POLLHUP with no data left makes read return 0, which marks that stream closed; the loop
      // ends once both are closed.
      if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        (k == 0 ? outcome.out : outcome.err).append(buffer, static_cast<std::size_t>(n));
      } else {
        (k == 0 ? out_open : err_open) = false;
      }
    }
    if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // A partial write resumes at the next POLLOUT; a failed write or the whole input sent closes
      // the pipe.
      if (n <= 0 || written == input.size()) close(in[1]), in[1] = -1;
    }
  }
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  // Blocks until the child is reaped, including after the kill above.
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  // Under Wine a program whose end is slow is killed by Wine's server: the
  // signal tells such an end from a wrong exit code.
  if (WIFSIGNALED(status))
    std::fprintf(stderr, "%s ended by signal %d\n", argv.size() > 1 ? argv[1].c_str() : argv[0].c_str(),
                 WTERMSIG(status));
  return outcome;
}

Outcome run_windows(const std::string& exe, const std::vector<std::string>& args,
                    const std::string& input, std::chrono::seconds deadline) {
  std::vector<std::string> argv = {ORVELLE_WINE_RUN, exe};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, input, deadline);
}

Background::Background(const std::vector<std::string>& argv) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC)) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawnattr_t attr;
  spawn_attributes(attr);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // pid_ is set only on success, so wait returns -1 and the destructor sends no kill when spawning
  // failed.
  if (posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(in[0]);
  close(out[1]);
  in_ = in[1];
  out_ = out[0];
}

Background::~Background() {
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
  if (pid_ > 0) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::vector<std::string> Background::lines_until(std::string_view line,
                                                 std::chrono::seconds deadline) {
  std::vector<std::string> lines;
  auto until = std::chrono::steady_clock::now() + deadline;
  // next_line gives nullopt on timeout or end of file, which ends the loop; for output "a",
  // "ready" and line "ready" both lines come back, so callers check the last one.
  while (auto next = next_line(std::chrono::duration_cast<std::chrono::milliseconds>(
             until - std::chrono::steady_clock::now()))) {
    lines.push_back(std::move(*next));
    if (lines.back() == line) break;
  }
  return lines;
}

std::optional<std::string> Background::next_line(std::chrono::milliseconds deadline) {
  auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // Lines already buffered are returned before polling, so one read that held several lines
    // serves several calls; a trailing piece without a newline stays in pending_.
    if (std::size_t end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || out_ < 0) return std::nullopt;
    pollfd fd = {out_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return std::nullopt;
    // Nothing readable, or a poll interrupted by a signal, goes round again with the time left
    // recomputed.
    if (!(fd.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[4096];
    ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) {
      close(out_);
      out_ = -1;
      return std::nullopt;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

bool Background::send(std::string_view line) {
  if (in_ < 0) return false;
  signal(SIGPIPE, SIG_IGN);
  std::string text(line);
  text += '\n';
  for (std::size_t written = 0; written < text.size();) {
    ssize_t n = write(in_, text.data() + written, text.size() - written);
    // Only an interrupted write is retried; any other failure, such as EPIPE from a child that
    // closed its input, returns false.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

void Background::close_input() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

void Background::close_output() {
  if (out_ >= 0) close(out_);
  out_ = -1;
  // Buffered lines are dropped too, so next_line returns nothing after this.
  pending_.clear();
}

int Background::wait(std::chrono::seconds deadline) {
  if (pid_ <= 0) return -1;
  auto until = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  for (;;) {
    // Checks every 20 ms without blocking; at the deadline or on a wait error the group is killed
    // and the child reaped.
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (done < 0 || std::chrono::steady_clock::now() >= until) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    poll(nullptr, 0, 20);
  }
  // Cleared so the destructor neither kills nor reaps this child again; -1 also stands for a child
  // ended by a signal.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::unique_ptr<Background> start_windows(const std::string& exe,
                                          const std::vector<std::string>& args) {
  std::vector<std::string> argv = {ORVELLE_WINE_RUN, exe};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<Background>(argv);
}

}  // namespace orvelle::e2e
