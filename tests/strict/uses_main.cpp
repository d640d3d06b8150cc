// Every part of main.h, under the strict warnings of strict_headers.sh.
#include "harness/main.h"

HARNESS_MAIN(m) {
  if (m.IsChild()) return m.Run();
  const int status = m.Run();
  return status;
}
