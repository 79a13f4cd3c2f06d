// A fresh directory under the system's temporary one, removed with the object.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

namespace qorvex::test {

// The constructor makes the directory and the destructor deletes it with everything inside, so
// paths returned by Write are good only while the object lives.
class TempDir {
 public:
  TempDir() {
    // The process id separates concurrent test processes; the atomic counter separates objects
    // within one.
    static std::atomic<int> serial{0};
    path = std::filesystem::temp_directory_path() /
           ("qorvex_test_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    // The error_code overload reports failure without throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::filesystem::path Write(const std::string& name, const std::string& text) const {
    std::ofstream(path / name, std::ios::binary) << text;
    return path / name;
  }

  std::filesystem::path path;
};

}  // namespace qorvex::test
