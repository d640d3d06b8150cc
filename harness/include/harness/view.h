// View: elements in a row that the harness owns, a pointer and a count, for
// the lists a Suite and Labels hand out without <span> or <vector>.
#ifndef HARNESS_VIEW_H_
#define HARNESS_VIEW_H_

#include <cstddef>

namespace harness {

// `size` elements in a row, owned by the harness: what a Suite and Labels
// hand out. A contiguous range, so a std::span of the same elements can be
// made from it.
template <typename T>
class View {
 public:
  constexpr View() = default;
  constexpr View(T* data, std::size_t size) : data_(data), size_(size) {}

  constexpr T* data() const { return data_; }
  constexpr std::size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr T* begin() const { return data_; }
  constexpr T* end() const { return data_ + size_; }
  constexpr T& operator[](std::size_t i) const { return data_[i]; }
  constexpr T& front() const { return data_[0]; }
  constexpr T& back() const { return data_[size_ - 1]; }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace harness

#endif  // HARNESS_VIEW_H_
