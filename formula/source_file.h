// Reading a formula from a file, bounded as every input is.
#pragma once

#include <filesystem>
#include <string>

namespace qorvex::formula {

// The text of a formula file, without a UTF-8 byte-order mark. Only a regular file of at most
// kMaxFormulaBytes is read: it is opened without blocking and checked on the open file, so a
// FIFO without a writer, a device or a directory is refused, never waited on or read without
// end. Throws std::runtime_error naming the file and what was wrong with it.
std::string ReadFormulaFile(const std::filesystem::path& path);

}  // namespace qorvex::formula
