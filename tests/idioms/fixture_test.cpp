// The fixture idiom of the migration guide (docs/migration.md): a function
// that returns the set-up state and registers the tear-down on the test
// that asked.
#include <fstream>
#include <string>
#include <vector>

#include "harness/harness.h"

// readme-begin fixture
// What the fixture class held.
struct Shelf {
  std::string path;
  std::vector<std::string> books;
};

// Its SetUp, returning the state; its TearDown, as a clean-up of the test
// that asked, which runs however that test ends (a failed REQUIRE included).
Shelf MakeShelf(harness::TestContext& t) {
  Shelf shelf{t.TempDir() + "/shelf.txt", {"alpha", "beta"}};
  std::ofstream(shelf.path) << "alpha\nbeta\n";
  t.Cleanup([&t] { t.Log("tear-down"); });
  return shelf;
}

HARNESS_TEST_CASE(TestShelfHoldsTwo) {
  const Shelf shelf = MakeShelf(t);
  HARNESS_EXPECT(t, shelf.books.size() == 2u);
}

HARNESS_TEST_CASE(TestShelfFileStartsWithAlpha) {
  const Shelf shelf = MakeShelf(t);
  std::ifstream in(shelf.path);
  std::string first;
  HARNESS_REQUIRE(t, static_cast<bool>(std::getline(in, first)), "cannot read",
                  shelf.path);
  HARNESS_EXPECT(t, first == "alpha");
}
// readme-end fixture
