// The process that fuzzes a target, which a fuzzing run (fuzz_driver.h)
// starts as a child of its own, so that whatever an input does to the
// process (a crash, a sanitizer's report, a hang, an exit) cannot end the
// run, and the parent still knows the input (input_slot.h).
//
// The worker is this executable run as an ordinary run of the target alone,
// with -test.fuzzworker=DIR naming the work directory whose request
// (fuzz_request.h) says what to do. It takes over the target's f.Fuzz:
//   - to fuzz, it writes the seeds and corpus files, encoded, where the
//     engine starts from, and hands the body to libFuzzer, with the cache
//     directory as the corpus the engine adds to and, when there is a file
//     <corpus directory>.dict, that as the engine's dictionary; the first
//     input the body fails ends the worker with kInputFailedStatus;
//   - to minimise, it shrinks DIR/failing while the body fails on it, until
//     its time is up, then writes what it has in the text form into the
//     target's corpus directory, named by its content, and records the
//     path and the text in DIR/kept.
// Either way it ends with _exit, never returning into the run: the engine
// does not return, and the run's report is its parent's business.
#ifndef HARNESS_SRC_FUZZ_FUZZ_WORKER_H_
#define HARNESS_SRC_FUZZ_FUZZ_WORKER_H_

#include <string>

namespace harness::detail {

// Reads the request in `dir`, makes this process die with the parent it
// names and end by its crash signals for the parent to see, and sets the
// worker as the driver of the target's f.Fuzz. False, with `error` set,
// when the request cannot be read, the slot the parent handed over cannot
// be mapped, or the parent has gone.
bool BecomeFuzzWorker(const std::string& dir, std::string& error);

}  // namespace harness::detail

#endif  // HARNESS_SRC_FUZZ_FUZZ_WORKER_H_
