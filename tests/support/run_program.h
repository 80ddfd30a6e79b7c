// Runs a program directly (no shell) with its standard output and error kept
// apart, the locale variables cleared and the given ones set, and standard
// output optionally sent to a file (such as /dev/full).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace tallwick::testing {

struct ProgramRun {
  int status = -1;  // exit status; -1 when killed
  std::string out;
  std::string err;
};

enum class ErrorStream { kPipe, kTerminal };

// `env`: "NAME=value" entries set after LC_ALL, LC_MESSAGES, LANG and
// LANGUAGE are removed. `stdout_file`: when not empty, standard output goes
// there instead of being read. `error_stream`: kTerminal gives the program a
// pseudo-terminal as its standard error, as a user at a console has.
inline ProgramRun RunProgram(const std::vector<std::string>& command, const std::vector<std::string>& env = {},
                             const std::string& stdout_file = {}, ErrorStream error_stream = ErrorStream::kPipe) {
  int out_pipe[2], err_pipe[2];
  if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  std::string terminal;
  if (error_stream == ErrorStream::kTerminal) {
    // The read end becomes the terminal's master side; the child opens its slave.
    ::close(err_pipe[0]);
    ::close(err_pipe[1]);
    err_pipe[0] = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (err_pipe[0] < 0 || ::grantpt(err_pipe[0]) != 0 || ::unlockpt(err_pipe[0]) != 0) {
      throw std::runtime_error("pseudo-terminal");
    }
    terminal = ::ptsname(err_pipe[0]);
    err_pipe[1] = -1;
  }
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) ::unsetenv(name);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    int out_fd = out_pipe[1];
    if (!stdout_file.empty()) out_fd = ::open(stdout_file.c_str(), O_WRONLY);
    if (out_fd < 0) ::_exit(127);
    ::dup2(out_fd, 1);
    int err_fd = terminal.empty() ? err_pipe[1] : ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
    if (err_fd < 0) ::_exit(127);
    ::dup2(err_fd, 2);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  if (err_pipe[1] >= 0) ::close(err_pipe[1]);
  ProgramRun run;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open_count = 2;
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace tallwick::testing
