// Reading a pack file for upload, as base64 text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zephol::shell {

constexpr uint64_t kPackUploadCap = 25ull * 1024 * 1024;

// Standard alphabet with "=" padding.
std::string base64_encode(std::string_view bytes);

// The content of a ".zepholpack" file as base64. Only regular files are read (no
// symbolic links, devices or pipes). Throws CommandError: "not a .zepholpack", the
// system's text of a read failure, or "pack exceeds the 25MB upload cap".
std::string read_pack_b64(const std::string& path);

}  // namespace zephol::shell
