/*
 * Connects the walk's decisions to test states, reporting and the context's link. A SectionEntry
 * calls EnterSection when the body reaches a section and, if that gives a state, points the link
 * at it until its destructor calls LeaveSection. The SectionTree held by the test is shared by all
 * of this and outlives single runs, so a section entered several times keeps one state, with one
 * start and one end reported.
 */
#include "sections.h"

#include <exception>
#include <string>

#include "context_link.h"
#include "harness/test_context.h"
#include "test_events.h"

namespace harness {

namespace detail {

namespace {

using Clock = std::chrono::steady_clock;

std::size_t Index(int id) { return static_cast<std::size_t>(id); }

// The state of what section `id` of `test` is in: a section, or the test.
TestState& ParentState(TestState& test, SectionTree& tree, int id) {
  const int parent = tree.walk.Parent(id);
  return parent == SectionWalk::kTop ? test
                                     : *tree.sections[Index(parent)].state;
}

// Failure is handed to the direct parent only, so inner sections have to end before the ones
// around them for it to climb to the test.
void EndSection(TestState& test, SectionTree& tree, int id) {
  SectionTree::Section& section = tree.sections[Index(id)];
  TestState& state = *section.state;
  DeliverEnd(state, section.time, state.Sink());
  section.ended = true;
  if (state.Failed()) {
    ParentState(test, tree, id).MarkFailed();
    state.Runner().SectionFailed();
  }
}

}  // namespace

TestState* EnterSection(TestState& current, std::string_view requested,
                        const char* file, int line) {
  // This comes before the tree is touched, because the walk has no locking of its own.
  if (!current.OnOwnThread()) {
    current.MarkFailed();
    current.AddLog(
        "HARNESS_SECTION was reached on another thread than the test's; the "
        "section did not run\n",
        file, line);
    return nullptr;
  }
  TestState& test = current.Owner() != nullptr ? *current.Owner() : current;
  SectionTree& tree = test.MakeSections();
  SubtestRunner& runner = test.Runner();
  const SectionWalk::Reached reached = tree.walk.Reach(requested);
  const std::string& name = tree.walk.Name(reached.id);
  if (reached.found) {
    // Sections and walk nodes share their ids, so the slot is added before any early return, even
    // for a section that is then dropped.
    tree.sections.emplace_back(file, line);
    // Subtests and sections of one parent share one set of names, which
    // the sections must keep from run to run.
    if (current.NextChildName(name.substr(current.Name().size() + 1)) != name) {
      // The walk counts sections only, so a subtest that already took the name makes the two
      // answers differ. The check is made just once, when the section is found, as asking again in
      // later runs would use up further names.
      tree.walk.Drop(reached.id);
      current.MarkFailed();
      current.AddLog("HARNESS_SECTION: a subtest run before it is named " +
                         name + "; the section did not run\n",
                     file, line);
      return nullptr;
    }
    if (!runner.Selects(current, name)) {
      tree.walk.Drop(reached.id);
      return nullptr;
    }
  }
  if (!reached.due) return nullptr;
  SectionTree::Section& section = tree.sections[Index(reached.id)];
  // Later entries reuse the state, so the start is delivered once.
  if (section.state == nullptr) {
    if (runner.Stopping()) {
      // Marking everything done also keeps EndSections from failing parents over sections that
      // never ran.
      tree.walk.DropAll();
      return nullptr;
    }
    EventSink& sink = current.Sink();
    section.state =
        std::make_unique<TestState>(name, sink.LiveLog(), sink.WantsLogAtEnd(),
                                    current.Procs(), &current, runner);
    section.state->MakeSection(test, reached.id);
    section.state->SetPlace(section.file, section.line);
    section.state->SetSink(sink);
    DeliverStart(sink, *section.state, current.Name(), &Reporter::TestStarted);
    section.state->MarkRunning(true);
  }
  TestState& state = *section.state;
  // A parallel test records its events from when it continues.
  state.SetSink(current.Sink());
  state.InheritParallel(current.InParallel());
  state.BindToCurrentThread();
  state.Children().Hold();
  tree.walk.Enter(reached.id);
  tree.exception_noted = false;
  // The values noted here are the baseline for LeaveSection. The exception count need not be zero,
  // since the body may itself run while another exception is unwinding.
  section.entered_at = Clock::now();
  section.exceptions_at_entry = std::uncaught_exceptions();
  section.ends_at_entry = test.EndRoutinesThrown();
  return &state;
}

void LeaveSection(TestState& state) {
  TestState& test = *state.Owner();
  SectionTree& tree = *test.Sections();
  const int id = state.SectionId();
  SectionTree::Section& section = tree.sections[Index(id)];
  // With a count of 0 at entry and 1 now, the block is being unwound; if EndRoutinesThrown has not
  // moved either, an exception is the cause.
  const bool unwinding =
      std::uncaught_exceptions() > section.exceptions_at_entry;
  // An unwinding that no end of the test's began is an exception's; the
  // innermost section it leaves is the one it came from.
  if (unwinding && test.EndRoutinesThrown() == section.ends_at_entry &&
      !tree.exception_noted) {
    tree.exception_noted = true;
    state.MarkFailed();
    state.AddHarnessLog("the section was left by an exception\n");
  }
  // Subtests are joined before the time is added and the end delivered, so the wait for them
  // counts as the section's time.
  state.Runner().JoinSubtests(state);
  section.time += Clock::now() - section.entered_at;
  // When Leave says no, the state stays open for a later run, or for EndSections to close.
  if (tree.walk.Leave(unwinding)) EndSection(test, tree, id);
}

bool NextSectionRun(TestState& test) {
  SectionTree* const tree = test.Sections();
  // A body that reached no section has no tree and runs once.
  if (tree == nullptr) return false;
  if (test.Runner().Stopping()) {
    tree->walk.DropAll();
    return false;
  }
  tree->exception_noted = false;
  return tree->walk.EndRun();
}

void EndSections(TestState& test) {
  SectionTree* const tree = test.Sections();
  if (tree == nullptr) return;
  for (int id = 1; id < tree->walk.Size(); ++id) {
    // Sections entered but not done are skipped here and closed by the second loop. This loop goes
    // first so that a parent is marked failed before its own end is delivered.
    if (tree->walk.Done(id) || tree->walk.Entered(id)) continue;
    const SectionTree::Section& section = tree->sections[Index(id)];
    TestState& parent = ParentState(test, *tree, id);
    parent.MarkFailed();
    parent.AddLog("HARNESS_SECTION: " + tree->walk.Name(id) +
                      " did not run: the last run of the test did not "
                      "reach it\n",
                  section.file, section.line);
  }
  // Inner sections were found after the sections they are in.
  for (int id = tree->walk.Size() - 1; id >= 1; --id) {
    const SectionTree::Section& section = tree->sections[Index(id)];
    if (section.state != nullptr && !section.ended) {
      EndSection(test, *tree, id);
    }
  }
}

SectionEntry::SectionEntry(TestContext& context, Text name_text,
                           const char* file, int line)
    : link_(context.Link()) {
  const std::string_view name = name_text;
  const ContextLink::Call call(link_);
  if (!call) {
    link_.ReportLate("HARNESS_SECTION", name);
    return;
  }
  auto& current = static_cast<TestState&>(*call.get());
  entered_ = EnterSection(current, name, file, line);
  if (entered_ == nullptr) return;
  outer_ = &current;
  // The link moves only once a section was really entered; on the earlier returns it still reaches
  // the outer state.
  link_.Open(*entered_);
}

SectionEntry::~SectionEntry() {
  // A null entered_ means the link was never moved, so there is nothing to undo. Otherwise this
  // also runs during unwinding, which is how LeaveSection can see the exception.
  if (entered_ == nullptr) return;
  link_.Open(*outer_);
  LeaveSection(*entered_);
}

}  // namespace detail

}  // namespace harness
