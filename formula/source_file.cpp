/*
 * Reads a whole formula into memory through one descriptor, into a buffer that starts at the size
 * fstat reports and grows up to a fixed cap, then drops the mark and checks the length.
 */
#include "formula/source_file.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "formula/formula.h"

namespace qorvex::formula {

std::string ReadFormulaFile(const std::filesystem::path& path) {
  const std::string name = path.string();
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(fmt::format("{}: cannot open the formula file", name));
  // Closes the descriptor on every way out, the throws included.
  struct Close {
    int fd;
    ~Close() { close(fd); }
  } closer{fd};
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    throw std::runtime_error(fmt::format("{}: expected a regular file holding the formula", name));
  }
  // A byte-order mark and one byte past the limit, which tells a file that grew after fstat.
  constexpr size_t kRead = 3 + kMaxFormulaBytes + 1;
  std::string source(std::min<size_t>(static_cast<size_t>(info.st_size), kRead), '\0');
  size_t got = 0;
  for (;;) {
    // A full buffer does not prove the end of the file: after 100 reported bytes it grows to 4196,
    // and a read returning 0 ends the loop.
    if (got == source.size()) {
      if (source.size() >= kRead) break;
      source.resize(std::min(kRead, source.size() + 4096));
    }
    const ssize_t n = read(fd, source.data() + got, source.size() - got);
    if (n < 0) throw std::runtime_error(fmt::format("{}: cannot read the formula file", name));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  source.resize(got);
  // Removed before the length check, so the mark does not count towards the limit.
  if (source.rfind("\xEF\xBB\xBF", 0) == 0) source.erase(0, 3);
  if (source.size() > kMaxFormulaBytes) {
    // Reading stops at kRead, so the fstat size may be the larger count.
    throw std::runtime_error(fmt::format("{}: expected a formula of at most {} bytes, found {}", name,
                                         kMaxFormulaBytes,
                                         std::max<size_t>(source.size(), static_cast<size_t>(info.st_size))));
  }
  return source;
}

}  // namespace qorvex::formula
