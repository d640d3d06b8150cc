// Each row of the ladder trades one more decimal for one more power of ten
// below. The limits sit half a unit of the last printed digit below each
// power of ten, where rounding would carry into a new integer digit: 99.995
// prints as "100.0", not "100.00".
#include "metric_decimals.h"

#include <cmath>

namespace harness::detail {

int MetricDecimals(double value) {
  const double magnitude = std::fabs(value);
  if (magnitude == 0 || magnitude >= 999.95) return 0;
  if (magnitude >= 99.995) return 1;
  if (magnitude >= 9.9995) return 2;
  if (magnitude >= 0.99995) return 3;
  if (magnitude >= 0.099995) return 4;
  if (magnitude >= 0.0099995) return 5;
  if (magnitude >= 0.00099995) return 6;
  return 7;
}

}  // namespace harness::detail
