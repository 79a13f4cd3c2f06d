// Where the library and the shipped data are, found at run time from the binary that asks, so a
// build tree can be moved and an installed tool, test or Python module works without build paths.
//
// The asking binary is the executable or shared object holding this code: the tool, a test, or
// the Python extension. Layouts it recognises:
//   build tree   build/<preset>/{qorvex, *_test, libqorvex.so}; the data in the source tree two
//                levels up (samples/, indicators/)
//   install      <prefix>/bin/qorvex, <prefix>/<libdir>/libqorvex.so, <prefix>/share/qorvex/<name>/
//   Python       the extension with libqorvex.so beside it; the data under the package or the
//                environment's share/qorvex/
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace qorvex::host {

// The directory of the executable or shared object holding this code.
std::filesystem::path ModuleDirectory();

// libqorvex.so: $QORVEX_LIBRARY if set; else beside the module; else in the install prefix's
// library directory. When none exists, the path beside the module, so a load names it.
std::filesystem::path LibraryPath();

// A shipped data directory by name ("samples", "indicators"): $QORVEX_<NAME> if set; else the
// first of <dir>/<sourcePath> (the source tree's folder) and <dir>/share/qorvex/<name> that
// holds `marker`, for the module's directory and its ancestors up to four levels. Nothing when
// no candidate holds the marker.
std::optional<std::filesystem::path> SharedDataDirectory(std::string_view name,
                                                         std::string_view sourcePath,
                                                         std::string_view marker);

// Where an install keeps the data directory `name`, relative to the module: <prefix>/share/qorvex/<name>.
std::filesystem::path InstalledSharedDirectory(std::string_view name);

}  // namespace qorvex::host
