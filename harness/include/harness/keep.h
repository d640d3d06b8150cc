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
//
// Keep takes any value: a variable, const or not, a temporary, the result of
// an assignment (harness::Keep(sum += 1)), an element of an array, a struct
// of any size, a std::string.
#ifndef HARNESS_KEEP_H_
#define HARNESS_KEEP_H_

#include <type_traits>

namespace harness {

namespace detail {

// Whether g++ may be offered a register for a T: it rejects the whole
// statement ("impossible constraint") when a register is among the choices
// for an object that cannot be copied bitwise or does not fit one.
template <typename T>
inline constexpr bool kFitsRegister = std::is_trivially_copyable_v<T> &&
                                      sizeof(T) <= sizeof(void*);

// Whether clang should be told to use a general register alone for a T:
// given the choice of a register or memory it always takes memory, which
// for a variable that lives in a register means a store and a load around
// every Keep.
template <typename T>
inline constexpr bool kGeneralRegister = (std::is_integral_v<T> ||
                                          std::is_enum_v<T> ||
                                          std::is_pointer_v<T>)&&sizeof(T) <=
                                         sizeof(void*);

}  // namespace detail

// Makes the compiler assume that `value` is read here, so that computing it
// cannot be skipped. When `value` is a pointer, the object it points into is
// kept as KeepMemory(value) keeps it.
template <typename T>
inline void Keep(const T& value) {
#if defined(__clang__)
  asm volatile("" : : "r,m"(value) : "memory");
#else
  if constexpr (detail::kFitsRegister<T>) {
    asm volatile("" : : "r,m"(value) : "memory");
  } else {
    asm volatile("" : : "m"(value) : "memory");
  }
#endif
}

// As above, and the compiler must also assume that `value` changed, so that
// a computation from it is not moved out of the benchmark loop.
template <typename T>
inline void Keep(T& value) {
#if defined(__clang__)
  if constexpr (detail::kGeneralRegister<T>) {
    asm volatile("" : "+r"(value) : : "memory");
  } else {
    asm volatile("" : "+r,m"(value) : : "memory");
  }
#else
  if constexpr (detail::kFitsRegister<T>) {
    asm volatile("" : "+m,r"(value) : : "memory");
  } else {
    asm volatile("" : "+m"(value) : : "memory");
  }
#endif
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
