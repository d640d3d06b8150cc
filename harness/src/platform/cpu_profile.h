// The CPU profile of -test.cpuprofile: perf record, attached to this process
// and started with its events off, switched on and off through its control
// FIFO so that it samples only while a benchmark's timer runs, and made to
// begin a new output file (SIGUSR2, with --switch-output=signal) whenever
// another call or batch starts to be timed, or a running timer is reset. Each
// file then holds the timed spans of one call or batch. The ones of the calls
// and batches that ended their measurements are kept and joined into the
// profile, in perf's pipe format (perf inject), which perf report and perf
// script read; the others are deleted as soon as they are written.
//
// The events are the kernel's CPU clock, a software event, so a machine
// without a hardware PMU (most virtual machines) profiles all the same.
#ifndef HARNESS_SRC_PLATFORM_CPU_PROFILE_H_
#define HARNESS_SRC_PLATFORM_CPU_PROFILE_H_

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace harness::detail {

class CpuProfile {
 public:
  // Starts perf record on this process, for a profile to be written to
  // `path`; null with `error` set, a sentence naming what is missing, when
  // perf is not installed, cannot open its events here (perf_event_paranoid,
  // a seccomp filter) or does not answer.
  static std::unique_ptr<CpuProfile> Start(const std::string& path,
                                           std::string& error);
  ~CpuProfile();
  CpuProfile(const CpuProfile&) = delete;
  CpuProfile& operator=(const CpuProfile&) = delete;

  // The span `span` is the next to be timed: perf ends the file of the one
  // before, now, so that the wait is not in the new span's wall time.
  // Spans are numbered by the caller, never 0.
  void Begin(std::uint64_t span);
  // The timer of the timed span `span` starts: samples are taken from now,
  // for that span.
  void Enable(std::uint64_t span);
  // The timer stops: no samples until the next Enable.
  void Disable();
  // The timer of the current span was reset while running: what it sampled
  // so far is dropped.
  void DropSoFar();
  // `span` ended a measurement: its samples go into the profile.
  void Keep(std::uint64_t span);

  // Stops perf and writes the profile of the kept spans; false with `error`
  // set when it cannot be written or perf failed during the run.
  // Sets `empty`, writing nothing, when no span was kept.
  bool Finish(std::string& error, bool& empty);

 private:
  CpuProfile() = default;
  bool Command(const char* command);
  void BeginLocked(std::uint64_t span);
  void Switch(std::uint64_t next_owner);

  std::mutex mutex_;
  std::string path_;
  std::string dir_;
  int control_ = -1;
  int ack_ = -1;
  pid_t perf_ = -1;
  bool enabled_ = false;
  bool sampled_ = false;  // enabled since the last switch
  bool broken_ = false;
  std::string broken_why_;
  std::uint64_t owner_ = 0;  // of the samples since the last switch
  struct Piece {
    std::string file;
    std::uint64_t owner;
  };
  std::vector<Piece> pieces_;
  std::set<std::uint64_t> kept_;
  int written_ = 0;  // output files perf has written so far
};

// The profile of this run, while one is being recorded; null otherwise.
CpuProfile* ActiveCpuProfile();
void SetActiveCpuProfile(CpuProfile* profile);

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_CPU_PROFILE_H_
