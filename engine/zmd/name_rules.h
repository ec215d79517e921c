// How the ZMD reader turns a raw reference name into the name an entity is registered
// under: trimming, the decorative prefix, the trailing inline type; and the case-folded
// index that makes the first registered spelling the canonical one. The index and set
// belong to one parse on one thread; they are not shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zephol::zmdscan {

// A trailing inline type (`\s+#([A-Za-z][\w-]*)\s*$`): where the match starts and the
// type word.
struct InlineType {
  size_t cut;
  std::string_view word;
};
std::optional<InlineType> find_inline_type(std::string_view s);

// Name normalisation: trim; drop a leading run of non-word characters (with the space
// after it); trim; drop one trailing inline type; trim. The result is a view into `raw`.
std::string_view normalize_name(std::string_view raw);

// Appends the lower-cased form of `s` to `out` (full Unicode mapping, ASCII fast path).
void append_lower(std::string_view s, std::string& out);

// Maps case-folded names to positions. Keys are viewed, not copied, when folding leaves
// them unchanged; the caller keeps those texts alive as long as the index.
class FoldedIndex {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);
  void reserve(size_t n);
  // Position stored for the folded form of `name`, or npos.
  size_t find(std::string_view name);
  // Stores `pos` for the folded form of the name last passed to find() (which missed).
  void insert_last(size_t pos);
  // Empties the index; keeps its table unless that grew beyond `keep_slots`.
  void clear(size_t keep_slots = 1 << 10);

 private:
  struct Slot {
    uint64_t hash = 0;
    std::string_view key;
    size_t pos = npos;  // npos: empty slot
  };
  void grow();
  std::vector<Slot> slots_;
  size_t used_ = 0;
  std::string scratch_;  // the folded form of the last name asked for
  std::string_view last_key_;
  uint64_t last_hash_ = 0;
  // Folded keys that differ from their name, copied into blocks kept across clear().
  std::string_view keep(std::string_view key);
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t block_used_ = 0;
  size_t block_size_ = 0;
};

// A set of texts, each copied once into one growing buffer.
class TextSet {
 public:
  // Adds `text`; false when it was there already.
  bool insert(std::string_view text);

 private:
  struct Slot {
    uint64_t hash = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    bool used = false;
  };
  void grow();
  std::vector<Slot> slots_;
  size_t count_ = 0;
  std::string store_;
};

}  // namespace zephol::zmdscan
