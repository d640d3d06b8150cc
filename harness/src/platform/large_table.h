// Where the library's large zeroed tables live.
//
// The tables of the routines in flight, the buffers an abrupt end writes its
// last words through and the like take tens or hundreds of kilobytes each,
// and a run writes to few of their pages, often none. Among the small
// variables that every run writes (flags, guards, hooks, counters), they
// would spread those over a page each, and each page a process first writes
// costs it a fault. Declared with HARNESS_LARGE_TABLE they go to a section
// of their own that linkers place after all the small zeroed variables, so
// those share a few pages.
//
// Only GCC on x86-64 ELF names the section that way (.lbss, which it keeps
// zeroed, without bytes in the file); elsewhere the macro is empty and the
// tables stay where they were, which changes nothing but their place.
#ifndef HARNESS_SRC_PLATFORM_LARGE_TABLE_H_
#define HARNESS_SRC_PLATFORM_LARGE_TABLE_H_

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && \
    defined(__ELF__)
#define HARNESS_LARGE_TABLE __attribute__((section(".lbss")))
#else
#define HARNESS_LARGE_TABLE
#endif

#endif  // HARNESS_SRC_PLATFORM_LARGE_TABLE_H_
