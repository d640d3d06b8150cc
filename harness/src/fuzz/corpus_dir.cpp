/*
 * Finds the input files of a corpus directory and turns a file into parsed values. ListCorpus
 * gives sorted paths that a caller can hand to ReadCorpusFile, which loads the whole file as bytes
 * and leaves every check of the format to ParseCorpus. Failures come back in an error field.
 */
#include "corpus_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace harness::detail {

CorpusListing ListCorpus(const std::string& directory) {
  CorpusListing listing;
  std::error_code error;
  if (!std::filesystem::exists(directory, error)) return listing;
  std::filesystem::directory_iterator entries(directory, error);
  // A failed increment sets error and ends the loop, so files found before it stay listed beside
  // the error.
  for (; !error && entries != std::filesystem::directory_iterator();
       entries.increment(error)) {
    const std::filesystem::directory_entry& entry = *entries;
    std::string name = entry.path().filename().string();
    std::error_code kind_error;
    // If the type cannot be read, is_regular_file gives false and the entry is skipped without an
    // error.
    if (name.starts_with('.') || !entry.is_regular_file(kind_error)) continue;
    listing.files.push_back({std::move(name), entry.path().string()});
  }
  if (error) {
    listing.error = "cannot read the corpus directory " + directory + ": " +
                    error.message();
  }
  std::sort(
      listing.files.begin(), listing.files.end(),
      [](const CorpusFile& a, const CorpusFile& b) { return a.name < b.name; });
  return listing;
}

CorpusParse ReadCorpusFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    CorpusParse failed;
    failed.error = std::string("cannot open the file: ") + std::strerror(errno);
    return failed;
  }
  std::string text((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  if (in.bad()) {
    CorpusParse failed;
    failed.error = "cannot read the file";
    return failed;
  }
  return ParseCorpus(text);
}

}  // namespace harness::detail
