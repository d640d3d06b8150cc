// A fork server for the unit tests of fork_server.h: each process it forks
// runs its one argument as a shell script.
#include <unistd.h>

#include <string>
#include <vector>

#include "fork_server.h"

int main() {
  const std::vector<std::string> args = harness::detail::ServeForks();
  if (args.size() != 1) return 125;
  execl("/bin/sh", "sh", "-c", args[0].c_str(), static_cast<char*>(nullptr));
  return 127;
}
