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

// Calls `check` in this process when it is not root, otherwise in a child
// that has dropped to kUnprivilegedId. Returns what `check` returned; false
// when the child could not be started or drop its rights. Folders the child
// must reach need permission bits that let any user in.
inline bool RunUnprivileged(const std::function<bool()>& check) {
  if (::geteuid() != 0) return check();
  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
        ::setuid(kUnprivilegedId) != 0)
      ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tallwick::testing
