// Text that a report prepares while the run goes on, for its last words
// (abrupt_end.h), which read it without a lock in a signal handler.
//
// The text lives in a block that is only ever appended to; a longer text
// moves to a new block of twice the size, and the old block is kept until
// Clear, so a reader that loaded it a moment before the move still reads
// memory that is there. A reader sees the size published after the bytes
// (release and acquire), so it never reads bytes still being written. Only
// one thread at a time may change the text (the caller's lock), any number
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
    explicit Block(std::size_t capacity)
        : capacity(capacity), bytes(new char[capacity]) {}
    const std::size_t capacity;
    std::unique_ptr<char[]> bytes;
    std::atomic<std::size_t> size{0};
  };

  std::atomic<Block*> current_;
  std::vector<std::unique_ptr<Block>> blocks_;  // current_ is the last
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_PREPARED_TEXT_H_
