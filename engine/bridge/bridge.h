// The desktop bridge: JSON-line requests on `in`, one JSON-line response per request on
// `out`. One reading thread hands requests to a pool of 8 workers; responses are written
// whole under one output lock, in completion order. Returns when `in` ends and every
// request already read has been answered.
#pragma once

#include <iosfwd>

#include "bridge/registry.h"

namespace zephol {

inline constexpr int kBridgeWorkers = 8;

void run_bridge(const Registry& registry, std::istream& in, std::ostream& out);

}  // namespace zephol
