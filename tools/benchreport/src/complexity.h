// How a benchmark's cost grows with its input: a least-squares fit of the
// common models to a family of sub-benchmarks over sizes.
//
// A family is the benchmarks of one report whose names differ only in a
// last level that is a number or "key=number" (BenchmarkFill/size=64-8:
// family "BenchmarkFill/size=N-8", size 64), at one processor count, with at
// least kMinSizes distinct sizes. Each size contributes the median of its
// ns/op samples. Each model f is fitted as t = c * f(n) (no constant term,
// the models' own shape): c = sum(t f) / sum(f^2), and its error is the root
// mean square of t - c f(n) over the mean of t, so that families of any
// speed compare. The best fit is the one with the least error; when the
// second best's is close to it (kCloseFactor, kCloseMargin), the data do not
// tell the two apart and the fit says so.
#ifndef BENCHREPORT_SRC_COMPLEXITY_H_
#define BENCHREPORT_SRC_COMPLEXITY_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report_parser.h"

namespace benchreport {

enum class Model { kConstant, kLog, kLinear, kLinearLog, kSquare, kCube };

inline constexpr std::size_t kMinSizes = 4;
// Two fits are close when the second's error is at most 1.25 times the
// best's plus one percentage point.
inline constexpr double kCloseFactor = 1.25;
inline constexpr double kCloseMargin = 0.01;

// "O(1)", "O(log n)", "O(n)", "O(n log n)", "O(n^2)", "O(n^3)".
std::string_view ModelName(Model model);
// The model a -complexity value names ("1", "logn", "n", "nlogn", "n^2",
// "n^3"), or nullopt.
std::optional<Model> ParseModel(std::string_view text);
// f(n) of the model; the logarithm is base 2.
double ModelValue(Model model, double n);

struct FitResult {
  Model model = Model::kConstant;
  double coefficient = 0;  // ns/op per unit of f(n)
  double error = 0;        // normalised RMS error, 0.05 for 5%
};

// The fit of `model` to the points (sizes[i], times[i]); the sizes are
// positive and the times not all 0.
FitResult Fit(Model model, const std::vector<double>& sizes,
              const std::vector<double>& times);

struct Family {
  std::string name;           // "BenchmarkFill/size=N-8"
  std::vector<double> sizes;  // increasing
  std::vector<double> times;  // the median ns/op at each size
};

// The families of `report`, in the order their first member appears.
std::vector<Family> FindFamilies(const Report& report);

struct FamilyFit {
  Family family;
  FitResult best;                  // the forced model's fit when forced
  std::optional<FitResult> close;  // a second fit within the margin
};

// The fit of every family: the best of the six models, or `forced`.
std::vector<FamilyFit> FitFamilies(const Report& report,
                                   std::optional<Model> forced);

}  // namespace benchreport

#endif  // BENCHREPORT_SRC_COMPLEXITY_H_
