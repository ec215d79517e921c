// The soft check of ZMD conventions run after a desktop commit: a knowing-layer entity
// should declare at least one reasoning parent. Warnings only; never fails.
#pragma once

#include <string_view>

#include "util/json.h"

namespace zephol {

// Array of {code, entity, type, hint}, in the reader's entity order.
ojson check_conventions(std::string_view zmd);

inline constexpr std::array<std::string_view, 10> DAG_PARENT_FIELDS = {
    "closes", "raises", "supports", "raised_by", "supersedes",
    "contradicts", "derivedfrom", "derived_from", "raised-by", "derived-from"};

}  // namespace zephol
