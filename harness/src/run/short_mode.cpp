#include "short_mode.h"

#include "harness/context.h"

namespace harness {

namespace {

// Set before any routine's thread starts, so reading it needs no lock.
bool short_mode = false;

}  // namespace

void detail::SetShort(bool value) { short_mode = value; }

bool Short() { return short_mode; }

}  // namespace harness
