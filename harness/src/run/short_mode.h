// -test.short as the suite sees it, through harness::Short().
#ifndef HARNESS_SRC_RUN_SHORT_MODE_H_
#define HARNESS_SRC_RUN_SHORT_MODE_H_

namespace harness::detail {

// Sets what harness::Short() returns; called once, before the first routine
// runs.
void SetShort(bool short_mode);

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUN_SHORT_MODE_H_
