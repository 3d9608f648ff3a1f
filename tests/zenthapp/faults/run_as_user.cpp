// Starts a program as an unprivileged user when it is started as root, so
// that a read-only folder keeps it out as it keeps out a user (root may make
// files in any folder); otherwise starts it as it is.
//
//   run_as_user PROGRAM [ARGUMENT...]
#include <grp.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: run_as_user PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  constexpr uid_t kNobody = 65534;
  if (geteuid() == 0 &&
      (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
    std::perror("run_as_user");
    return 126;
  }
  execv(argv[1], argv + 1);
  std::perror(argv[1]);
  return 127;
}
