// A program-wide hook around the run: set-up before the tests, tear-down
// after them, and the choice of the exit status.
//
//   HARNESS_MAIN(m) {
//     Init();
//     const int status = m.Run();
//     Shutdown();
//     return status;
//   }
//
// At most one per executable, at namespace scope, beside either way of
// declaring the suite. Where it runs:
// - A plain run, and -test.list: once. Run runs (or lists) what the command
//   line asks for, writes the whole report, verdict included, and returns
//   the status harness::Main would; what the hook returns is the exit
//   status. What the tear-down prints comes after the verdict (under
//   -test.v=json, on standard error, which is where standard output goes
//   once the run is over).
// - A command line that is rejected, and -help: the hook does not run.
// - -test.isolate: in the parent, around the whole run, with IsChild()
//   false; and in each process that runs a test or a benchmark for it, with
//   IsChild() true, where Run runs that one entry and returns its status.
//   The processes of tests come from a fork server, which starts from main
//   like any child and forks them from inside its Run: the part before Run
//   runs once in each server, and the processes forked from it inherit what
//   it prepared; what it prints, to either stream, goes to the parent's
//   standard error as it is written. The part after Run runs in each forked
//   process. A
//   benchmark's process is started anew and runs the whole hook. So
//   `if (m.IsChild()) return m.Run();` as the first line keeps the hook to
//   the parent, and `if (!m.IsChild())` keeps one step there.
// - exit in the hook ends the process at once with the status it was given:
//   before Run, nothing has been reported; after Run, the report is whole.
// - A hook that returns without calling Run fails: the harness says so on
//   standard error and the exit status is 2, whatever it returned. A second
//   call of Run runs nothing and returns 2, after saying so.
#ifndef HARNESS_MAIN_H_
#define HARNESS_MAIN_H_

namespace harness {

class Suite;
int Main(int argc, char** argv);

// What the hook is given: the run to start, and where it runs.
class MainContext {
 public:
  MainContext(const MainContext&) = delete;
  MainContext& operator=(const MainContext&) = delete;

  // Runs the suite under the command line and returns its exit status, once.
  int Run();
  // Whether this process runs tests or benchmarks for the parent of an
  // isolated run.
  bool IsChild() const { return child_; }

 private:
  friend int Main(int argc, char** argv);
  MainContext(const Suite& suite, int argc, char** argv, bool child)
      : suite_(suite), argc_(argc), argv_(argv), child_(child) {}

  const Suite& suite_;
  int argc_;
  char** argv_;
  bool child_;
  bool ran_ = false;
};

using MainHook = int (*)(MainContext&);

namespace detail {
// Made only by HARNESS_MAIN, at namespace scope.
class MainRegistration {
 public:
  MainRegistration(MainHook hook, const char* file, int line);
};
}  // namespace detail

}  // namespace harness

// Defines the executable's main hook; its body follows, with `m`, the
// harness::MainContext, in scope, and returns the exit status.
#define HARNESS_MAIN(m)                                                       \
  static int harness_main_hook(::harness::MainContext&);                      \
  static const ::harness::detail::MainRegistration harness_main_registration( \
      &harness_main_hook, __FILE__, __LINE__);                                \
  static int harness_main_hook(::harness::MainContext& m)

#endif  // HARNESS_MAIN_H_
