// The interface's built files, embedded into the binary at build time (see
// embed_assets.cpp). Without a built interface the table holds a placeholder page.
#pragma once

#include <string_view>
#include <vector>

namespace zephol::shell {

struct Asset {
  std::string_view path;  // below the site root, "/" separated, no leading slash
  std::string_view data;
};

const std::vector<Asset>& embedded_assets();

// The MIME type for a file name, by extension.
std::string_view content_type_for(std::string_view path);

}  // namespace zephol::shell
