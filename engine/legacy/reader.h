// The legacy ZMD reader: an earlier, smaller reading of the ZMD text format that two older
// features still depend on (the convention check after a desktop commit, and the rule-based
// context of legacy/context_rules.h). It reads the same text and fills the same records as
// zmd/parser.h, but:
//   - "@@" think blocks are ordinary text (their references, fields and arrows count);
//   - names are only trimmed and stripped of a leading run of non-word characters (a
//     trailing inline type such as "#decision" stays part of the name);
//   - fields go to owners by the legacy owner rule: every line holding a reference (field
//     and relation lines included) makes its first reference's raw, trimmed name the owner,
//     and a field line is stored on the entity keyed exactly by that name;
//   - reasoning and containment fields create no edges, inline types and declared `type`
//     fields are ignored (the type comes from the sigil alone), and there are no field
//     timestamps, no visibility tiers and no thinks.
// Never fails and never throws on any input; stateless, so callable from any thread.
#pragma once

#include <string_view>

#include "zmd/models.h"

namespace zephol::legacy {

ZMDDocument parse_zmd(std::string_view text);

}  // namespace zephol::legacy
