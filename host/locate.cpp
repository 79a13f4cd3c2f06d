/*
 * Works out where the library and its data lie from the position of the running module. For
 * LibraryPath and SharedDataDirectory a non-empty environment variable wins, and its path is
 * returned unchecked; otherwise candidates are built from ModuleDirectory and tested on disk.
 * ModuleDirectory itself falls back from the link map to /proc/self/exe, then to the current
 * directory.
 */
#include "host/locate.h"

#include <dlfcn.h>
#include <link.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <system_error>

#ifndef QORVEX_BIN_TO_LIB
#error "QORVEX_BIN_TO_LIB must give the install's library directory relative to its bin directory"
#endif

namespace qorvex::host {

namespace {

std::optional<std::filesystem::path> FromEnvironment(const std::string& variable) {
  const char* value = std::getenv(variable.c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

bool Exists(const std::filesystem::path& path) {
  // The error_code overload reports failure without throwing; a path that cannot be examined
  // counts as absent.
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

}  // namespace

std::filesystem::path ModuleDirectory() {
  Dl_info info{};
  link_map* map = nullptr;
  // The main program's link map has an empty name; only /proc/self/exe names it reliably.
  if (dladdr1(reinterpret_cast<void*>(&ModuleDirectory), &info, reinterpret_cast<void**>(&map),
              RTLD_DL_LINKMAP) != 0 &&
      map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0') {
    std::error_code error;
    // canonical resolves symbolic links, so the neighbours searched are those of the real file.
    const auto path = std::filesystem::canonical(map->l_name, error);
    if (!error) return path.parent_path();
  }
  std::error_code error;
  const auto exe = std::filesystem::canonical("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : exe.parent_path();
}

std::filesystem::path LibraryPath() {
  if (auto given = FromEnvironment("QORVEX_LIBRARY")) return *given;
  const std::filesystem::path dir = ModuleDirectory();
  const std::filesystem::path beside = dir / "libqorvex.so";
  if (Exists(beside)) return beside;
  const std::filesystem::path installed = (dir / QORVEX_BIN_TO_LIB / "libqorvex.so").lexically_normal();
  if (Exists(installed)) return installed;
  return beside;
}

std::optional<std::filesystem::path> SharedDataDirectory(std::string_view name,
                                                         std::string_view sourcePath,
                                                         std::string_view marker) {
  std::string variable = "QORVEX_";
  // toupper is undefined for most negative values, hence the unsigned char cast; samples gives
  // QORVEX_SAMPLES.
  for (char c : name) variable += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (auto given = FromEnvironment(variable)) return *given;
  std::filesystem::path dir = ModuleDirectory();
  // Level 0 is the module's own directory, levels 1 to 4 its ancestors; at each level the source
  // folder is tried before share/qorvex.
  for (int level = 0; level <= 4; ++level) {
    for (const auto& candidate : {dir / sourcePath, dir / "share" / "qorvex" / name}) {
      if (Exists(candidate / marker)) return candidate;
    }
    // The root's parent is the root itself, so going on would repeat the same candidates.
    if (dir == dir.root_path()) break;
    dir = dir.parent_path();
  }
  return std::nullopt;
}

std::filesystem::path InstalledSharedDirectory(std::string_view name) {
  return (ModuleDirectory() / ".." / "share" / "qorvex" / name).lexically_normal();
}

}  // namespace qorvex::host
