// Names, labels, types and field keys from outside sources end up inside ZMD lines. These
// functions make them safe there: the document reads back exactly the cleaned text, and
// nothing in it can start a line, a reference or a field. Pure functions.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "import/import_model.h"

namespace zephol {

// Line breaks and tabs become spaces, "[[" / "]]" / ">>" lose their doubling, square
// brackets that would close the reference early become parentheses, and what the reader
// would drop anyway (a leading run of non-word characters such as a sigil or an emoji, a
// trailing " #word" inline type) is dropped here. Empty when nothing is left.
std::string clean_entity_name(std::string_view raw);

// A relation label for "[[A]] →(label) [[B]]": one line, no reference brackets, no ">>".
std::string clean_label(std::string_view raw);

// A field key: no white space, no colon, no reference brackets, no ">>"; may be empty.
std::string clean_field_key(std::string_view raw);

// A field value as the composer writes it: every run of white space (line breaks
// included) one space, trimmed.
std::string clean_value(std::string_view raw);

// Our type when the source's type is one of ours (any letter case, a few common
// spellings), else the source's own type, cleaned and lower-cased.
std::string map_entity_type(std::string_view raw);

// The entity names of one import, cleaned; each name that changed is reported once, for
// the summary.
class NameCleaner {
 public:
  explicit NameCleaner(std::vector<CleanedName>& report) : report_(report) {}
  std::string operator()(const std::string& raw);

 private:
  std::vector<CleanedName>& report_;
  std::unordered_set<std::string> reported_;
};

}  // namespace zephol
