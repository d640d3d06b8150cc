// The complexity fits as benchreport prints them: one row per family with
// its sizes, the best model (or the one -complexity forced), its coefficient
// in ns per unit of the model and its normalised RMS error, and a note where
// a second model fits about as well. As CSV, the raw figures.
#ifndef BENCHREPORT_SRC_COMPLEXITY_VIEW_H_
#define BENCHREPORT_SRC_COMPLEXITY_VIEW_H_

#include <string>
#include <vector>

#include "complexity.h"
#include "document.h"

namespace benchreport {

// The fits of the report `source` as a document of their own (text or
// Markdown; it names `source` first when `name_source`), or as a CSV table
// whose rows start with `source`; `fits` is not empty.
Rendered RenderComplexity(const std::vector<FamilyFit>& fits,
                          const std::string& source, bool name_source,
                          Format format);

}  // namespace benchreport

#endif  // BENCHREPORT_SRC_COMPLEXITY_VIEW_H_
