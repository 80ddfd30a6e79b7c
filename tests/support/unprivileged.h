// Runs a check as a user without special rights, so that permission bits
// hold even when the tests themselves run as root.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace tallwick::testing {

// The user id a root test process drops to ("nobody" on Debian).
inline constexpr uid_t kUnprivilegedId = 65534;

// What RunUnprivilegedStatus returns when the check never ran.
inline constexpr int kUnprivilegedNotStarted = 98;  // no child, or it was lost
inline constexpr int kUnprivilegedNotDropped = 99;  // the child kept its rights

// Calls `check` in this process when it is not root, otherwise in a child
// that has dropped to kUnprivilegedId, and returns the status `check`
// returned (0 to 97, so that it cannot be taken for the two above). Folders
// the child must reach need permission bits that let any user in.
inline int RunUnprivilegedStatus(const std::function<int()>& check) {
  if (::geteuid() != 0) return check();
  pid_t pid = ::fork();
  if (pid < 0) return kUnprivilegedNotStarted;
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
        ::setuid(kUnprivilegedId) != 0)
      ::_exit(kUnprivilegedNotDropped);
    ::_exit(check());
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return kUnprivilegedNotStarted;
  return WIFEXITED(status) ? WEXITSTATUS(status) : kUnprivilegedNotStarted;
}

// The same for a check that passes or fails: true when `check` returned true.
inline bool RunUnprivileged(const std::function<bool()>& check) {
  return RunUnprivilegedStatus([&] { return check() ? 0 : 1; }) == 0;
}

}  // namespace tallwick::testing
