// Keeping measured work from being optimised away.
//
// A benchmark whose results are never used may be deleted by the compiler,
// loop and all. Each function here is an empty block of assembly that the
// compiler must assume reads, and may write, what it is given, and also every
// object whose address it cannot prove private to the code it sees. The last
// part is where the compilers differ: clang proves more memory private than
// g++ does, such as local arrays, heap blocks allocated and freed in the same
// function and variables in an unnamed namespace, and deletes stores to them
// that nothing reads. So memory a benchmark writes is kept by handing its
// address to KeepMemory(pointer), or to Keep:
//
//   unsigned char buffer[4096];
//   for (std::int64_t i = 0; i < b.N; ++i) {
//     std::memset(buffer, static_cast<int>(i), sizeof buffer);
//     harness::KeepMemory(buffer);  // KeepMemory() alone would not keep it
//   }
#ifndef HARNESS_KEEP_H_
#define HARNESS_KEEP_H_

namespace harness {

// Makes the compiler assume that `value` is read here, so that computing it
// cannot be skipped. When `value` is a pointer, the object it points into is
// kept as KeepMemory(value) keeps it.
template <typename T>
inline void Keep(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

// As above, and the compiler must also assume that `value` changed, so that
// a computation from it is not moved out of the benchmark loop.
template <typename T>
inline void Keep(T& value) {
  asm volatile("" : "+r,m"(value) : : "memory");
}

// Makes the compiler assume that the whole object `pointer` points into (the
// array, the heap block, and memory reachable from pointers stored in it) is
// read and written here, so that every store to it before this call happens,
// and that its contents may differ afterwards. Once an address was handed
// over, it is no longer private, and KeepMemory() keeps it too.
inline void KeepMemory(const void* pointer) {
  asm volatile("" : : "r"(pointer) : "memory");
}

// Makes the compiler assume that memory it cannot prove private is read and
// written here: objects with external linkage, and memory whose address was
// passed to code it cannot see, to Keep or to KeepMemory(pointer). Stores to
// a local variable, or to a heap block that never left the function, may
// still be deleted; use KeepMemory(pointer) for those.
inline void KeepMemory() { asm volatile("" : : : "memory"); }

}  // namespace harness

#endif  // HARNESS_KEEP_H_
