/*
 * Publishes text through two atomics, the current block's address and that block's size; Append
 * fills bytes past the published size before raising it. Set is Clear then Append, so a reader
 * between the two sees an empty text.
 */
#include "prepared_text.h"

#include <cstring>

namespace harness::detail {

namespace {

constexpr std::size_t kFirstCapacity = 256;

}  // namespace

PreparedText::PreparedText() {
  blocks_.push_back(std::make_unique<Block>(kFirstCapacity));
  current_.store(blocks_.back().get());
}

PreparedText::~PreparedText() = default;

void PreparedText::Append(std::string_view text) {
  Block* block = current_.load(std::memory_order_relaxed);
  const std::size_t size = block->size.load(std::memory_order_relaxed);
  if (size + text.size() > block->capacity) {
    // With 250 bytes held in 256 and 300 more to add, 512 is still short of 550, so the new block
    // gets 1024.
    std::size_t capacity = block->capacity * 2;
    while (capacity < size + text.size()) capacity *= 2;
    auto grown = std::make_unique<Block>(capacity);
    std::memcpy(grown->bytes.get(), block->bytes.get(), size);
    // Stored before current_ moves, so a reader that loads the new block finds the earlier text in
    // it, not an empty one.
    grown->size.store(size, std::memory_order_relaxed);
    block = grown.get();
    blocks_.push_back(std::move(grown));
    current_.store(block, std::memory_order_release);
  }
  std::memcpy(block->bytes.get() + size, text.data(), text.size());
  block->size.store(size + text.size(), std::memory_order_release);
}

void PreparedText::Set(std::string_view text) {
  Clear();
  Append(text);
}

void PreparedText::Clear() {
  Block* block = current_.load(std::memory_order_relaxed);
  block->size.store(0, std::memory_order_release);
  if (blocks_.size() > 1) {
    // Moving the pointer leaves the Block at its address, so current_ stays valid and the largest
    // capacity is reused.
    std::unique_ptr<Block> kept = std::move(blocks_.back());
    blocks_.clear();
    blocks_.push_back(std::move(kept));
  }
}

std::string_view PreparedText::View() const {
  const Block* block = current_.load(std::memory_order_acquire);
  return {block->bytes.get(), block->size.load(std::memory_order_acquire)};
}

}  // namespace harness::detail
