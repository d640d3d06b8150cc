// Text that a report prepares while the run goes on, for its last words
// (abrupt_end.h), which read it without a lock in a signal handler.
//
// The text lives in a block that is only ever appended to; a longer text
// moves to a new block of twice the size, and the old block is kept until
// Clear, so a reader that loaded it a moment before the move still reads
// memory that is there. Past a mebibyte the text moves once more, to a
// block of address space far larger than any log, whose pages the kernel
// gives as they are written: a long text is then never copied again, and
// takes little more memory than itself. A reader sees the size published after
// the bytes (release and acquire), so it never reads bytes still being written.
// Only one thread at a time may change the text (the caller's lock), any number
// may read it.
#ifndef HARNESS_SRC_PLATFORM_PREPARED_TEXT_H_
#define HARNESS_SRC_PLATFORM_PREPARED_TEXT_H_

#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace harness::detail {

class PreparedText {
 public:
  PreparedText();
  PreparedText(const PreparedText&) = delete;
  PreparedText& operator=(const PreparedText&) = delete;
  ~PreparedText();

  // Makes the text `text`. Not async-signal-safe, as the rest but View.
  void Set(std::string_view text);
  void Append(std::string_view text);
  // Empties the text and frees the blocks it left behind.
  void Clear();

  // The text as it stands; async-signal-safe. The view stays valid until the
  // next Clear or Set.
  std::string_view View() const;

 private:
  struct Block {
    // On the heap, or mapped when `mapped`.
    Block(std::size_t capacity, char* bytes, bool mapped)
        : capacity(capacity), bytes(bytes), mapped(mapped) {}
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block();
    const std::size_t capacity;
    char* const bytes;
    const bool mapped;
    std::atomic<std::size_t> size{0};
  };
  // A block for at least `size` bytes, after one of `capacity`.
  static std::unique_ptr<Block> Grown(std::size_t capacity, std::size_t size);

  std::atomic<Block*> current_;
  std::vector<std::unique_ptr<Block>> blocks_;  // current_ is the last
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_PREPARED_TEXT_H_
