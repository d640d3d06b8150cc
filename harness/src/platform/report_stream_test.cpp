#include "report_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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

// A child forked while another thread waits in a write that counted on the
// signal being ignored can still change the disposition: the wait is not
// its own. The pipe is full and its reader reads only once the child ended.
TEST(ReportStreamTest, AChildForkedDuringAWriteChangesTheDisposition) {
  const pid_t run = fork();
  ASSERT_GE(run, 0);
  if (run == 0) {
    InstallCrashHandlers();
    int ends[2];
    if (pipe(ends) != 0) _exit(10);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const char chunk[4096] = {};
    while (write(ends[1], chunk, sizeof chunk) > 0) {
    }
    fcntl(ends[1], F_SETFL, 0);
    std::thread writer([&] { WriteDescriptor(ends[1], "waits for room\n"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const pid_t child = fork();
    if (child == 0) {
      alarm(10);
      RestoreBySigaction();
      _exit(0);
    }
    int status = 0;
    const bool child_done = waitpid(child, &status, 0) == child &&
                            WIFEXITED(status) && WEXITSTATUS(status) == 0;
    char room[sizeof chunk];
    if (read(ends[0], room, sizeof room) <= 0) _exit(12);
    writer.join();
    _exit(child_done ? 0 : 11);
  }
  int status = 0;
  ASSERT_EQ(waitpid(run, &status, 0), run);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the run ended with status " << status;
}

}  // namespace
}  // namespace harness::detail
