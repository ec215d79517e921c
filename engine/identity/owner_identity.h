// Folding of the space owner's name variants. The owner is written about under a Korean
// full name, its romanised form, the given name alone, an e-mail handle or a user id;
// after a space's documents are merged, every entity whose name keys overlap the owner's
// keys becomes an alias of one canonical owner node. Only the owner is folded, so two
// different people are never merged here. Pure functions; thread-safe.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/config.h"
#include "zmd/models.h"

namespace zephol {

// Revised Romanisation, syllable by syllable; every other character is copied.
std::string romanize(std::string_view text);
// True for a trimmed, non-empty text made of Hangul syllables only.
bool is_hangul_name(std::string_view text);
// Lower-case keys under which a name can be written: the name, its romanisation, and for
// a Hangul name of three syllables or more the romanised given name.
std::set<std::string> name_keys(std::string_view name);
// Equal keys, or the shorter (at least 4 characters) inside the longer.
bool keys_overlap(const std::set<std::string>& a, const std::set<std::string>& b);
// Keys of the user name, the e-mail's local part and the user id.
std::set<std::string> owner_keys(const UserIdentity& identity);
// Registers each owner variant of `doc` in its alias map (lower-cased name → canonical
// name) and returns the (variant, canonical) pairs; the entities are not changed.
std::vector<std::pair<std::string, std::string>> fold_owner_identity(ZMDDocument& doc,
                                                                     const UserIdentity& identity);

}  // namespace zephol
