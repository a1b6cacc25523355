// For the unit tests under node: the C library functions that node's
// runtime has no way to give. The tests that need them stay native (see
// node_tests.cmake); these only let the programs link.
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>

// A test program under node starts no child processes it could wait for.
extern "C" pid_t wait4(pid_t, int*, int, struct rusage*) {
  errno = ECHILD;
  return -1;
}
