// The workbench page's files, built into the server: a request names one of them exactly, and
// nothing else is ever served, so no request reaches the file system.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace qorvex::server {

struct Asset {
  std::string_view body;
  std::string_view contentType;
};

// The asset of an exact name ("index.html", "vendor/lightweight-charts.standalone.production.js").
std::optional<Asset> FindAsset(std::string_view name);

// Name and bytes of every asset, generated from server/web at build time.
const std::vector<std::pair<std::string_view, std::string_view>>& EmbeddedAssets();

}  // namespace qorvex::server
