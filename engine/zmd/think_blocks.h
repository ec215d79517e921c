// What the ZMD reader removes before it reads the body: code fences, and the fenced think
// blocks (`@@type attrs` ... `@@`), each captured as a ZMDThink.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zmd/models.h"

namespace zephol::zmdscan {

// Removes every span from "```" to the next "```" (shortest, left to right).
std::string remove_fences(std::string_view text);

// Captures the think blocks in text order; when any was found, `out` receives the text
// without them and the result is true.
bool capture_thinks(std::string_view text, std::vector<ZMDThink>& thinks, std::string& out);

}  // namespace zephol::zmdscan
