// The package path of the suite that the three files below make up.
#include "harness/registration.h"

HARNESS_PACKAGE("orvane/tests/registration");
