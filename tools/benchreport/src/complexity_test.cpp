/*
 * Tests fitting and grouping on reports made in memory. SyntheticReport produces samples that
 * follow a known model, with repeatable noise, and the FitFamilies tests check that this model and
 * its coefficient are found again, or that the doubt is reported. The remaining tests cover how
 * names are grouped into families and how model names are parsed.
 */
#include "complexity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace benchreport {
namespace {

const Model kAll[] = {Model::kConstant,  Model::kLog,    Model::kLinear,
                      Model::kLinearLog, Model::kSquare, Model::kCube};

// A report of the family BenchmarkF/size=N over `sizes`, each size with
// three samples of c * f(n), each times 1 + noise * (a fixed pattern in
// [-1, 1]).
Report SyntheticReport(Model model, const std::vector<double>& sizes, double c,
                       double noise) {
  const double pattern[] = {0.9, -0.7, 0.3, -1.0, 0.6, -0.2, 1.0, -0.5};
  Report report;
  std::size_t k = 0;
  for (double size : sizes) {
    Benchmark& b = report.benchmarks.emplace_back();
    b.name = "BenchmarkF/size=" + std::to_string(static_cast<long>(size));
    for (int i = 0; i < 3; ++i) {
      // k runs on across sizes, so neighbouring sizes get different parts of the pattern and their
      // medians are off by different amounts.
      const double wobble = 1 + noise * pattern[k++ % 8];
      b.samples[Index(Metric::kNsPerOp)].push_back(c * ModelValue(model, size) *
                                                   wobble);
    }
  }
  return report;
}

// Size 1 has a logarithm of 0, so the two logarithmic models give samples of 0 ns there.
const std::vector<double> kSizes = {1, 8, 64, 512, 4096, 32768};
// For the cubic model: each step here multiplies the cost by 8, where a step of kSizes would
// multiply it by 512 and leave the largest size to outweigh the rest.
const std::vector<double> kSmallSizes = {2, 4, 8, 16, 32, 64, 128};

TEST(FitFamiliesTest, FindsEachModelOnExactData) {
  for (Model model : kAll) {
    const std::vector<double>& sizes =
        model == Model::kCube ? kSmallSizes : kSizes;
    const std::vector<FamilyFit> fits =
        FitFamilies(SyntheticReport(model, sizes, 2.5, 0), std::nullopt);
    ASSERT_EQ(fits.size(), 1u) << ModelName(model);
    EXPECT_EQ(fits[0].family.name, "BenchmarkF/size=N");
    EXPECT_EQ(fits[0].best.model, model) << ModelName(model);
    EXPECT_NEAR(fits[0].best.coefficient, 2.5, 1e-9) << ModelName(model);
    EXPECT_NEAR(fits[0].best.error, 0, 1e-9) << ModelName(model);
    // The best error is about 0, so the limit for a close fit is kCloseMargin alone; every other
    // model has to miss by more than 1%.
    EXPECT_FALSE(fits[0].close.has_value()) << ModelName(model);
  }
}

TEST(FitFamiliesTest, FindsEachModelThroughTenPercentNoise) {
  for (Model model : kAll) {
    const std::vector<double>& sizes =
        model == Model::kCube ? kSmallSizes : kSizes;
    const std::vector<FamilyFit> fits =
        FitFamilies(SyntheticReport(model, sizes, 40, 0.1), std::nullopt);
    ASSERT_EQ(fits.size(), 1u);
    EXPECT_EQ(fits[0].best.model, model) << ModelName(model);
    // The coefficient is an average of time / f(n) weighted by f(n) squared. Each sample lies
    // within 10% of the model, so the average does too: between 36 and 44.
    EXPECT_NEAR(fits[0].best.coefficient, 40, 40 * 0.1) << ModelName(model);
    EXPECT_GT(fits[0].best.error, 0) << ModelName(model);
    EXPECT_LT(fits[0].best.error, 0.1) << ModelName(model);
  }
}

TEST(FitFamiliesTest, SaysWhenTheSizesCannotTellTwoModelsApart) {
  // Over sizes this close together n and n log n have the same shape.
  const std::vector<FamilyFit> fits = FitFamilies(
      SyntheticReport(Model::kLinear, {1000, 1010, 1020, 1030}, 1, 0.02),
      std::nullopt);
  ASSERT_EQ(fits.size(), 1u);
  ASSERT_TRUE(fits[0].close.has_value());
  EXPECT_NE(fits[0].close->model, fits[0].best.model);
}

TEST(FitFamiliesTest, AForcedModelIsFittedAsItIs) {
  const std::vector<FamilyFit> fits = FitFamilies(
      SyntheticReport(Model::kSquare, kSizes, 3, 0), Model::kLinear);
  ASSERT_EQ(fits.size(), 1u);
  EXPECT_EQ(fits[0].best.model, Model::kLinear);
  EXPECT_GT(fits[0].best.error, 0.1);
  EXPECT_FALSE(fits[0].close.has_value());
}

TEST(FindFamiliesTest, GroupsByEverythingButTheSize) {
  Report report;
  const auto add = [&](const char* name, double ns) {
    Benchmark& b = report.benchmarks.emplace_back();
    b.name = name;
    b.samples[Index(Metric::kNsPerOp)] = {ns};
  };
  // Two families survive. The "-4" runs of BenchmarkA form a family of their own with too few
  // sizes, and the repeated n=40 counts once. BenchmarkC and BenchmarkD have no number in a last
  // level. For BenchmarkE, 0 is not positive, "-1" is taken as a processor suffix and leaves no
  // number, and "1x" has a trailing letter.
  for (const char* name :
       {"BenchmarkA/1", "BenchmarkA/2", "BenchmarkA/4", "BenchmarkA/8",
        "BenchmarkA/1-4", "BenchmarkA/2-4", "BenchmarkA/4-4",  // three sizes
        "BenchmarkB/n=10-4", "BenchmarkB/n=20-4", "BenchmarkB/n=30-4",
        "BenchmarkB/n=40-4", "BenchmarkB/n=40-4", "BenchmarkC/x", "BenchmarkD",
        "BenchmarkE/n=0", "BenchmarkE/n=-1", "BenchmarkE/n=1x"}) {
    add(name, 1);
  }
  const std::vector<Family> families = FindFamilies(report);
  ASSERT_EQ(families.size(), 2u);
  EXPECT_EQ(families[0].name, "BenchmarkA/N");
  EXPECT_EQ(families[0].sizes, (std::vector<double>{1, 2, 4, 8}));
  EXPECT_EQ(families[1].name, "BenchmarkB/n=N-4");
  EXPECT_EQ(families[1].sizes, (std::vector<double>{10, 20, 30, 40}));
}

TEST(ParseModelTest, NamesEachModel) {
  for (Model model : kAll) {
    std::string name(ModelName(model));  // "O(n log n)" -> "nlogn"
    // Drops "O(" and the closing parenthesis: 10 characters become the 7 of "n log n".
    name = name.substr(2, name.size() - 3);
    std::erase(name, ' ');
    EXPECT_EQ(ParseModel(name), model) << name;
  }
  EXPECT_EQ(ParseModel("n^4"), std::nullopt);
  EXPECT_EQ(ParseModel(""), std::nullopt);
}

}  // namespace
}  // namespace benchreport
