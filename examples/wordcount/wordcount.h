// CountWords: the number of words in a text or a file, words being runs of
// characters other than spaces, tabs and line feeds.
#ifndef ORVANE_EXAMPLES_WORDCOUNT_WORDCOUNT_H_
#define ORVANE_EXAMPLES_WORDCOUNT_WORDCOUNT_H_

#include <cstddef>
#include <cstdio>
#include <string_view>

inline std::size_t CountWords(std::string_view text) {
  std::size_t words = 0;
  bool in_word = false;
  for (char c : text) {
    const bool space = c == ' ' || c == '\t' || c == '\n';
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words;
}

// Reads `file` to its end.
inline std::size_t CountWords(std::FILE* file) {
  std::size_t words = 0;
  bool in_word = false;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
    const bool space = c == ' ' || c == '\t' || c == '\n';
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words;
}

#endif  // ORVANE_EXAMPLES_WORDCOUNT_WORDCOUNT_H_
