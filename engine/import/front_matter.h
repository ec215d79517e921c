// The YAML front matter of a markdown note: the block between a first line "---" and the
// next line "---" (or "..."). Only what notes use is read: top-level "key: value" scalars
// (plain, single- or double-quoted, "|" / ">" blocks) and lists of scalars (inline
// "[a, b]" or "- item" lines). Nested mappings are passed over. Never throws.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zephol {

struct FrontMatterValue {
  std::string scalar;              // when !is_list
  std::vector<std::string> items;  // when is_list
  bool is_list = false;
};

struct FrontMatter {
  std::vector<std::pair<std::string, FrontMatterValue>> entries;  // in order, keys unique
  std::string body;  // the note after the front matter (all of it when there is none)
};

FrontMatter split_front_matter(std::string_view text);

}  // namespace zephol
