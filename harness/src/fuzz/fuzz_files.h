// Where a fuzzing run keeps what it finds: a failing input under a name
// taken from its content, and the inputs that are interesting but not
// failures in a cache outside the source tree.
#ifndef HARNESS_SRC_FUZZ_FUZZ_FILES_H_
#define HARNESS_SRC_FUZZ_FUZZ_FILES_H_

#include <string>
#include <string_view>

namespace harness::detail {

// The file name of a corpus file whose content is `text`: sixteen
// lowercase hex digits, the same for the same content on every machine, so
// that finding an input again does not add a second file.
std::string ContentName(std::string_view text);

// The directory where the engine keeps target `name`'s interesting inputs:
// <cache_flag>/<name> when -test.fuzzcachedir gave one, else
// <base>/orvane/fuzz/<package>/<name>, <base> being $XDG_CACHE_HOME when it
// is an absolute path and $HOME/.cache otherwise. The package path keeps
// its levels as directories; a level of only dots, and every byte but
// letters, digits, '.', '-' and '_', becomes '_'. Empty when neither
// variable gives a base.
std::string FuzzCacheDirectory(std::string_view cache_flag,
                               std::string_view package, std::string_view name,
                               std::string_view xdg_cache_home,
                               std::string_view home);

}  // namespace harness::detail

#endif  // HARNESS_SRC_FUZZ_FUZZ_FILES_H_
