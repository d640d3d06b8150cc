/*
 * Groups benchmarks into families by the size in their names and fits cost models to each family.
 * FitFamilies drives the work: FindFamilies splits the names with MemberOf, pools the samples of
 * each size and reduces them to medians, then Fit scores a model on those points. Unless a model
 * is forced, the candidates are ranked by error and the runner-up is kept when it is nearly as
 * good.
 */
#include "complexity.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <utility>

#include "metric.h"
#include "statistics.h"

namespace benchreport {
namespace {

// Ordered from simplest to steepest growth; the stable sort in FitFamilies relies on this order to
// settle ties.
constexpr Model kModels[] = {Model::kConstant,  Model::kLog,    Model::kLinear,
                             Model::kLinearLog, Model::kSquare, Model::kCube};

// The processor suffix of a name ("-8"), or empty.
std::string_view ProcessorSuffix(std::string_view name) {
  // Only a last dash followed by nothing but digits counts: "BenchmarkA/1-4" gives "-4", while
  // "a-b" and "a-" give an empty view.
  const std::size_t dash = name.rfind('-');
  if (dash == std::string_view::npos || dash + 1 == name.size()) return {};
  for (char c : name.substr(dash + 1)) {
    if (c < '0' || c > '9') return {};
  }
  return name.substr(dash);
}

// A name's family and size, when its last level is a number or
// "key=number".
struct Member {
  std::string family;
  double size = 0;
};

// "BenchmarkFill/size=64-8" is cut into the suffix "-8", the key "size=" and the number "64", then
// joined again as "BenchmarkFill/size=N-8" with size 64. Keeping the suffix in the family name
// separates processor counts.
std::optional<Member> MemberOf(std::string_view name) {
  const std::string_view suffix = ProcessorSuffix(name);
  std::string_view base = name.substr(0, name.size() - suffix.size());
  const std::size_t slash = base.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view level = base.substr(slash + 1);
  const std::size_t equals = level.find('=');
  const std::string_view key =
      equals == std::string_view::npos ? "" : level.substr(0, equals + 1);
  const std::string_view number = level.substr(key.size());
  double size = 0;
  const auto [end, error] =
      std::from_chars(number.data(), number.data() + number.size(), size);
  // from_chars stops at the first character it can't use, so the end check is what rejects "1x".
  // It also accepts "inf" and "nan", hence isfinite. Sizes must be positive because the models
  // take their logarithm.
  if (number.empty() || error != std::errc() ||
      end != number.data() + number.size() || !std::isfinite(size) ||
      size <= 0) {
    return std::nullopt;
  }
  Member member;
  member.family = std::string(base.substr(0, slash + 1));
  member.family += key;
  member.family += "N";
  member.family += suffix;
  member.size = size;
  return member;
}

}  // namespace

std::string_view ModelName(Model model) {
  switch (model) {
    case Model::kConstant:
      return "O(1)";
    case Model::kLog:
      return "O(log n)";
    case Model::kLinear:
      return "O(n)";
    case Model::kLinearLog:
      return "O(n log n)";
    case Model::kSquare:
      return "O(n^2)";
    case Model::kCube:
      return "O(n^3)";
  }
  return "";
}

// The match is exact: "log n" or "O(n)" gives nullopt.
std::optional<Model> ParseModel(std::string_view text) {
  const std::pair<std::string_view, Model> kNames[] = {
      {"1", Model::kConstant}, {"logn", Model::kLog},
      {"n", Model::kLinear},   {"nlogn", Model::kLinearLog},
      {"n^2", Model::kSquare}, {"n^3", Model::kCube}};
  for (const auto& [name, model] : kNames) {
    if (name == text) return model;
  }
  return std::nullopt;
}

double ModelValue(Model model, double n) {
  switch (model) {
    case Model::kConstant:
      return 1;
    case Model::kLog:
      return std::log2(n);
    case Model::kLinear:
      return n;
    case Model::kLinearLog:
      return n * std::log2(n);
    case Model::kSquare:
      return n * n;
    case Model::kCube:
      return n * n * n;
  }
  return 0;
}

// Two passes are needed, since the residuals depend on the coefficient from the first. For the
// constant model and times 1 and 3, c = 4 / 2 = 2, the residuals are -1 and 1, their root mean
// square is 1, and over the mean of 2 the error is 0.5.
FitResult Fit(Model model, const std::vector<double>& sizes,
              const std::vector<double>& times) {
  double tf = 0;
  double ff = 0;
  double sum = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const double f = ModelValue(model, sizes[i]);
    tf += times[i] * f;
    ff += f * f;
    sum += times[i];
  }
  FitResult fit;
  fit.model = model;
  // ff is 0 when f is 0 at every size, as log2 is at size 1; the coefficient then stays 0 instead
  // of dividing by zero.
  fit.coefficient = ff > 0 ? tf / ff : 0;
  double squares = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const double residual =
        times[i] - fit.coefficient * ModelValue(model, sizes[i]);
    squares += residual * residual;
  }
  const double count = static_cast<double>(sizes.size());
  const double mean = sum / count;
  fit.error = mean > 0 ? std::sqrt(squares / count) / mean : 0;
  return fit;
}

std::vector<Family> FindFamilies(const Report& report) {
  std::vector<Family> families;
  // Per family, the samples of each size, sizes in increasing order.
  std::vector<std::map<double, std::vector<double>>> points;
  for (const Benchmark& benchmark : report.benchmarks) {
    const std::optional<Member> member = MemberOf(benchmark.name);
    const std::vector<double>& samples = benchmark.Samples(Metric::kNsPerOp);
    if (!member || samples.empty()) continue;
    auto found =
        std::find_if(families.begin(), families.end(),
                     [&](const Family& f) { return f.name == member->family; });
    if (found == families.end()) {
      families.push_back({member->family, {}, {}});
      points.emplace_back();
      // push_back may have moved the vector's storage, so the iterator is taken again.
      found = families.end() - 1;
    }
    std::vector<double>& at =
        points[static_cast<std::size_t>(found - families.begin())]
              [member->size];
    // A benchmark listed twice with the same size adds to one pool of samples, and so counts as
    // one size.
    at.insert(at.end(), samples.begin(), samples.end());
  }
  std::vector<Family> complete;
  for (std::size_t i = 0; i < families.size(); ++i) {
    if (points[i].size() < kMinSizes) continue;
    Family& family = families[i];
    for (auto& [size, samples] : points[i]) {
      family.sizes.push_back(size);
      family.times.push_back(EstimateMedian(std::move(samples)).median);
    }
    // With all medians at 0 every model would fit with coefficient 0 and error 0, so such a family
    // can't be ranked and is dropped.
    const bool any_time = std::any_of(family.times.begin(), family.times.end(),
                                      [](double t) { return t > 0; });
    if (any_time) complete.push_back(std::move(family));
  }
  return complete;
}

std::vector<FamilyFit> FitFamilies(const Report& report,
                                   std::optional<Model> forced) {
  std::vector<FamilyFit> fits;
  for (Family& family : FindFamilies(report)) {
    FamilyFit fit;
    // A forced model is not compared with others, so close stays empty.
    if (forced) {
      fit.best = Fit(*forced, family.sizes, family.times);
    } else {
      std::vector<FitResult> all;
      for (Model model : kModels) {
        all.push_back(Fit(model, family.sizes, family.times));
      }
      // Stable, so that of equal errors the simpler model comes first.
      std::stable_sort(all.begin(), all.end(),
                       [](const FitResult& a, const FitResult& b) {
                         return a.error < b.error;
                       });
      fit.best = all[0];
      // For a best error of 0.04 the limit is 0.04 * 1.25 + 0.01 = 0.06. The added margin keeps
      // the limit above 0 when the best fit is exact.
      if (all[1].error <= all[0].error * kCloseFactor + kCloseMargin) {
        fit.close = all[1];
      }
    }
    // Moved only now, because the fits above read its sizes and times.
    fit.family = std::move(family);
    fits.push_back(std::move(fit));
  }
  return fits;
}

}  // namespace benchreport
