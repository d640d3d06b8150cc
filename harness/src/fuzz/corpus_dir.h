// Reading a fuzz target's corpus directory: its files, in the order an
// ordinary run replays them, each read and parsed.
#ifndef HARNESS_SRC_FUZZ_CORPUS_DIR_H_
#define HARNESS_SRC_FUZZ_CORPUS_DIR_H_

#include <string>
#include <vector>

#include "corpus_text.h"

namespace harness::detail {

struct CorpusFile {
  std::string name;  // the file name, which names its subtest
  std::string path;  // the directory's path joined with the name
};

struct CorpusListing {
  std::vector<CorpusFile> files;
  // Empty, or why the directory could not be read; a directory that is not
  // there is no error, it holds no file.
  std::string error;
};

// The files of `directory` that are inputs: the regular files (or links to
// them) whose names do not start with '.', in byte order of their names.
CorpusListing ListCorpus(const std::string& directory);

// The parsed content of the file at `path`; a file that cannot be read is an
// error of line 0 saying why.
CorpusParse ReadCorpusFile(const std::string& path);

}  // namespace harness::detail

#endif  // HARNESS_SRC_FUZZ_CORPUS_DIR_H_
