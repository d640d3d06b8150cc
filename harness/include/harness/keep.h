// Keeping measured work from being optimised away.
//
// A benchmark whose results are never used may be deleted by the compiler,
// loop and all. Keep(value) makes the compiler assume the value is read;
// KeepMemory() makes it assume all memory is read and written, so that stores
// before it must happen.
#ifndef HARNESS_KEEP_H_
#define HARNESS_KEEP_H_

namespace harness {

template <typename T>
inline void Keep(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

template <typename T>
inline void Keep(T& value) {
  asm volatile("" : "+r,m"(value) : : "memory");
}

inline void KeepMemory() { asm volatile("" : : : "memory"); }

}  // namespace harness

#endif  // HARNESS_KEEP_H_
