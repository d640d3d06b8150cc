// TestContext: what the harness hands a test routine.
//
// A test may run subtests, one per case of a table, each under a name of its
// own:
//
//   void TestParse(harness::TestContext& t) {
//     for (const Case& c : kCases) {
//       t.Run(c.name, [&c](harness::TestContext& st) {
//         if (Parse(c.input) != c.want) st.Error("Parse(", c.input, ")");
//       });
//     }
//
// The subtest's context has a name of its own (`st`), so that it does not
// hide the test's `t`.
//   }
//
// Or it may share its set-up between sections, each of which starts afresh
// from it, since the test's body runs once for each innermost section:
//
//   void TestParser(harness::TestContext& t) {
//     Parser parser;  // made again for every run of the body
//     HARNESS_SECTION(t, "empty") { HARNESS_EXPECT(t, parser.Size() == 0); }
//     HARNESS_SECTION(t, "fed a token") {
//       parser.Feed("x");
//       HARNESS_SECTION(t, "holds it") { HARNESS_EXPECT(t, parser.Has("x")); }
//       HARNESS_SECTION(t, "only it") { HARNESS_EXPECT(t, parser.Size() == 1);
//       }
//     }
//   }
#ifndef HARNESS_TEST_CONTEXT_H_
#define HARNESS_TEST_CONTEXT_H_

#include <concepts>
#include <cstddef>
#include <iosfwd>
#include <type_traits>

#include "harness/context.h"
#include "harness/light_utility.h"
#include "harness/text.h"

namespace harness {

namespace detail {

class ContextLink;
class DeathChecks;
class FuzzSession;
class SectionEntry;
class TestState;

// A clean-up the harness holds until it runs: any callable that takes
// nothing, captures and all. MakeCleanupRoutine makes one on the heap; the
// harness deletes it.
class CleanupRoutine {
 public:
  CleanupRoutine() = default;
  CleanupRoutine(const CleanupRoutine&) = delete;
  CleanupRoutine& operator=(const CleanupRoutine&) = delete;
  virtual ~CleanupRoutine() = default;
  virtual void Call() = 0;
};

template <typename Function>
class CleanupRoutineOf final : public CleanupRoutine {
 public:
  explicit CleanupRoutineOf(Function function)
      : function_(std::move(function)) {}
  void Call() override { static_cast<void>(function_()); }

 private:
  Function function_;
};

// Null for an empty callable (see IsEmptyCallable).
template <typename Function>
CleanupRoutine* MakeCleanupRoutine(Function&& function) {
  if (IsEmptyCallable(function)) return nullptr;
  return new CleanupRoutineOf<std::decay_t<Function>>(
      std::forward<Function>(function));
}

}  // namespace detail

// A test passes unless it calls Fail, Error, FailNow or Fatal, lets an
// exception escape, or has a subtest that fails. See Context for the
// operations.
class TestContext final : public Context {
 public:
  // Made by the harness for each run of the test; a suite never makes one.
  // The first reaches `state` through the state's own link, the second
  // through a link the harness keeps (context_link.h).
  explicit TestContext(detail::TestState& state);
  explicit TestContext(detail::ContextLink& link) : Context(link) {}

  // Tells the harness that this test may run beside others. It pauses until
  // its sequential siblings have ended (for a registered test, the
  // sequential registered tests; for a subtest, its parent's routine), then
  // runs at the same time as the other parallel tests of its level, at most
  // -test.parallel of them at once. Its report lines still come together.
  // Call it from the test's own thread, first thing; a second call does
  // nothing. A test that used Setenv cannot run in parallel: it ends as
  // failed. The call site is taken by default; never pass it.
  void Parallel(const char* file = __builtin_FILE(),
                int line = __builtin_LINE());

  // Registers `cleanup` to run once the test and all its subtests have
  // ended, however it ended: passed, failed, skipped, ended early or by an
  // exception. `cleanup` is any callable that takes nothing (what it returns
  // is dropped), copied or moved in. Clean-ups run last registered first, on
  // the test's own thread, and may use this context: one that fails, ends
  // itself or throws fails the test, and the others still run. An empty one
  // (nullptr, a null function pointer, an empty std::function) throws
  // std::bad_function_call when it runs. Any thread.
  template <typename Function>
  requires detail::CallableCopy<Function>
  void Cleanup(Function&& cleanup) {
    AddCleanup(detail::MakeCleanupRoutine(std::forward<Function>(cleanup)));
  }
  void Cleanup(std::nullptr_t) { AddCleanup(nullptr); }

  // A new, empty directory for this test alone, under $TEST_TMPDIR, else
  // $TMPDIR, else /tmp, in a directory named after the test; each call makes
  // another. All of them are removed with their contents after the
  // clean-ups. A directory that cannot be made ends the test as failed,
  // with the reason; one that cannot be removed fails it. The call site is
  // taken by default; never pass it. The path converts to std::string,
  // std::string_view and std::filesystem::path, and reads as one (see
  // text.h).
  OwnedText TempDir(const char* file = __builtin_FILE(),
                    int line = __builtin_LINE());

  // Sets the environment variable `name` to `value` for the rest of the test
  // and restores its earlier value, or its absence, when the test ends (as a
  // clean-up). A name that cannot be set (empty or with '='), or a call in
  // a parallel test or one of its subtests, whose environment is shared
  // with the tests beside it, ends the test as failed. The call site is
  // taken by default; never pass it.
  void Setenv(Text name, Text value, const char* file = __builtin_FILE(),
              int line = __builtin_LINE());

  // Runs `routine` (any callable taking a TestContext&) as a subtest named
  // "<Name()>/<name>", on a thread of its own, and waits for it to end;
  // returns whether it passed. The name is made safe and unique: white space
  // becomes '_', characters that would not show are escaped, an empty name
  // becomes "#00" and a name given before in this run of the test gets
  // "#01", "#02", ... A subtest that -test.run or -test.skip leaves out, or
  // that -test.failfast keeps from starting, does not run, and Run returns
  // true. A failing subtest fails this test too. Subtests nest to any depth;
  // this test ends only once every subtest it started has ended. A subtest
  // has clean-ups, temporary directories and environment changes of its
  // own, released when it ends.
  template <typename Routine>
  requires std::invocable<Routine&, TestContext&>
  bool Run(Text name, Routine&& routine) {
    return RunSubtest(name, detail::MakeChildRoutine<TestContext>(
                                std::forward<Routine>(routine)));
  }

 private:
  friend class detail::DeathChecks;
  friend class detail::FuzzSession;
  friend class detail::SectionEntry;

  // Both take ownership of what they are given; a null clean-up is an empty
  // one.
  void AddCleanup(detail::CleanupRoutine* cleanup);
  bool RunSubtest(Text name, detail::ChildRoutine<TestContext>* routine);
};

namespace detail {

// One reach of a section by a run of a test's body, made by HARNESS_SECTION:
// enters the section when the run is to, and leaves it when it goes out of
// scope, however the block is left.
class [[nodiscard]] SectionEntry {
 public:
  SectionEntry(TestContext& context, Text name, const char* file, int line);
  SectionEntry(const SectionEntry&) = delete;
  SectionEntry& operator=(const SectionEntry&) = delete;
  ~SectionEntry();

  // Whether the run enters the section's block.
  explicit operator bool() const { return entered_ != nullptr; }

 private:
  ContextLink& link_;
  TestState* entered_ = nullptr;  // the section's state while it runs
  TestState* outer_ = nullptr;    // what the context reached before it
};

}  // namespace detail

}  // namespace harness

#define HARNESS_DETAIL_SECTION_ENTRY(line) harness_section_##line
#define HARNESS_DETAIL_SECTION(context, name, line)                       \
  if (const ::harness::detail::SectionEntry HARNESS_DETAIL_SECTION_ENTRY( \
          line){(context), (name), __FILE__, line};                       \
      HARNESS_DETAIL_SECTION_ENTRY(line))

// HARNESS_SECTION(t, name) { ... }: a section of the test whose TestContext
// is `t`, reported as a subtest of the section it is in, or of the test:
// "TestX/name/inner", its name made safe and unique as Run makes a subtest's
// (`name` is any text). The test's body runs once for every innermost
// section, from the top, and each run enters exactly one path of nested
// sections, so that each section starts afresh from what the code above it
// set up: the code outside every section runs in each run, and a section
// that holds others runs once for each of them. Sections nest to any depth,
// inside and around subtests (Run).
//
// A section is known only once a run reaches it: the first run enters the
// first section at each level and finds the others, and each further run
// enters the next one not run yet. Inside a section, `t` stands for it
// (t.Name() stays the test's): what it logs and checks goes to the section,
// and a failure fails it and then the test. Fatal, FailNow, a failed
// HARNESS_REQUIRE or Skip ends that run of the body where it stands; the
// runs of the other sections still follow. An exception that leaves a
// section's block fails the section, even when the test catches it outside.
// In a loop, each reach needs its own name, or gets "#01", "#02", ... in the
// order reached, the same in every run. A section whose name a subtest of
// the same parent took before it does not run, and fails its parent. A
// section found in one run and not reached in a later one that was to enter
// it (a body that changes between runs) does not run, and fails the test,
// named in its log.
//
// -test.run and -test.skip select sections as they select subtests, and
// -test.failfast stops the runs at the first failure. Clean-ups, temporary
// directories and Setenv belong to the run of the body that made them,
// inside a section or not: they are released at the end of that run, after
// its subtests, so each path has its own, and one that fails fails the
// test. Parallel comes before the first section: called inside a section,
// or after one in the first run, it marks the test failed and does nothing.
// A section reached on another thread than the test's does not run, and
// fails the test.
#define HARNESS_SECTION(context, name) \
  HARNESS_DETAIL_SECTION(context, name, __LINE__)

#endif  // HARNESS_TEST_CONTEXT_H_
