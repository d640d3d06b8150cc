#include "report_stream.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "crash_report.h"

namespace harness::detail {
namespace {

void RestoreBySignal() { ::signal(SIGPIPE, SIG_DFL); }

void RestoreBySigaction() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(SIGPIPE, &default_action, nullptr);
}

// A write to a pipe whose reader has gone never raises SIGPIPE, whether the
// harness's policy still holds or a routine has put the default back; in a
// child, which the signal would end.
TEST(ReportStreamTest, AWriteToAPipeWithoutReaderRaisesNoSignal) {
  struct Case {
    const char* what;
    void (*change)();
  };
  const Case cases[] = {
      {"SIGPIPE ignored, as the run sets it", nullptr},
      {"the default put back by signal", &RestoreBySignal},
      {"the default put back by sigaction", &RestoreBySigaction},
  };
  for (const Case& c : cases) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0) << c.what;
    close(ends[0]);
    const pid_t child = fork();
    ASSERT_GE(child, 0) << c.what;
    if (child == 0) {
      InstallCrashHandlers();
      if (c.change != nullptr) c.change();
      WriteDescriptor(ends[1], "a line nobody reads\n");
      WriteDescriptor(ends[1], "and another\n");
      _exit(0);
    }
    close(ends[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child) << c.what;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << c.what << ": the child ended with status " << status;
  }
}

}  // namespace
}  // namespace harness::detail
