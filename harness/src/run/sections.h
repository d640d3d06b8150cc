// Running the sections of a test's body (HARNESS_SECTION, test_context.h).
//
// The walk (section_walk.h) decides which path each run of the body enters;
// this part gives each section that runs a state of its own, reported as a
// subtest of the state it is in: started when the section is first entered,
// ended once it is done, which for a section that holds others comes after
// the run that entered the last of them. While the section's block runs, the
// test's context reaches the section's state (SectionEntry points the
// context's link at it), so that what the block logs and checks is the
// section's. A section's time is the time spent in its block, over all its
// entries. The runner calls NextSectionRun after each run of a body that
// reached a section, and EndSections once the test is over.
#ifndef HARNESS_SRC_RUN_SECTIONS_H_
#define HARNESS_SRC_RUN_SECTIONS_H_

#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

#include "section_walk.h"
#include "test_state.h"

namespace harness::detail {

// The sections of one test's body, held by the test's state.
class SectionTree {
 public:
  explicit SectionTree(std::string_view test_name) : walk(test_name) {
    sections.emplace_back(nullptr, 0);
  }

  struct Section {
    Section(const char* reached_file, int reached_line)
        : file(reached_file), line(reached_line) {}
    const char* file;  // where it was first reached
    int line;
    std::unique_ptr<TestState> state;  // made when it is first entered
    std::chrono::steady_clock::duration time{};
    // Of the entry in progress.
    std::chrono::steady_clock::time_point entered_at;
    int exceptions_at_entry = 0;  // std::uncaught_exceptions()
    int ends_at_entry = 0;        // the test's EndRoutinesThrown()
    bool ended = false;
  };

  SectionWalk walk;
  std::vector<Section> sections;  // by id; kTop's is unused
  // An exception leaving sections was put down to the innermost of them.
  bool exception_noted = false;
};

// The body of the test that `current` belongs to (the test itself, or the
// section of it whose block runs) reached the section `requested` at
// `file`:`line`; enters it and returns its state when this run is to enter
// it, else null.
TestState* EnterSection(TestState& current, std::string_view requested,
                        const char* file, int line);

// Leaves the section whose state `section` is, however its block was left,
// once its subtests have ended; ends it when it is done.
void LeaveSection(TestState& section);

// After a run of `test`'s body and the release of what the run held:
// whether another run is due, which then begins.
bool NextSectionRun(TestState& test);

// Once `test`'s body runs no more: ends its sections still open, and fails
// the sections or test that a section found but never run was in, naming
// it.
void EndSections(TestState& test);

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUN_SECTIONS_H_
