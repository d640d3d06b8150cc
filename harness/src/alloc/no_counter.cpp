// The allocation counter of a build that cannot count: neither interposed
// nor built with a sanitizer that has allocation hooks.
#include "alloc_counter.h"

namespace harness::detail {

bool AllocCounter::Available() { return false; }
void AllocCounter::Start() {}
void AllocCounter::Stop() {}
void AllocCounter::Reset() {}
AllocCounts AllocCounter::Read() { return {}; }

}  // namespace harness::detail
