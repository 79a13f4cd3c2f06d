/*
 * Looks up a built-in file by its exact name and pairs its bytes with a content type chosen from
 * the name's ending.
 */
#include "server/assets.h"

#include <array>

namespace qorvex::server {

namespace {

std::string_view ContentType(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> types = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  for (const auto& [suffix, type] : types) {
    // The size check comes first because the subtraction would wrap around for a name shorter than
    // the suffix.
    if (name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix) return type;
  }
  return "text/plain; charset=utf-8";
}

}  // namespace

// The search is linear, and the returned body is a view of the embedded bytes, not a copy.
std::optional<Asset> FindAsset(std::string_view name) {
  for (const auto& [assetName, body] : EmbeddedAssets()) {
    if (assetName == name) return Asset{body, ContentType(name)};
  }
  return std::nullopt;
}

}  // namespace qorvex::server
