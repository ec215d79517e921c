// OrderedMap: a string-keyed map that keeps insertion order, for the records whose order
// is part of their meaning (entities, fields, semantic groups, alias maps).
//
// Entries live in one vector in insertion order. Small maps (most field maps) are searched
// linearly; from kIndexThreshold entries on, an open-addressing index of positions is kept
// beside the vector. Replacing a value keeps its position; erasing closes the gap.
// Pointers and references to values are invalidated by any insertion or erasure.
// Not thread-safe for writers; concurrent readers are fine once nothing changes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zephol {

template <class V>
class OrderedMap {
 public:
  using value_type = std::pair<std::string, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;
  static constexpr size_t npos = static_cast<size_t>(-1);

  OrderedMap() = default;
  OrderedMap(std::initializer_list<value_type> init) {
    for (const auto& kv : init) insert_or_assign(kv.first, kv.second);
  }

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void clear() {
    items_.clear();
    slots_.clear();
  }
  void reserve(size_t n) { items_.reserve(n); }

  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  const std::vector<value_type>& items() const { return items_; }
  value_type& entry(size_t pos) { return items_[pos]; }
  const value_type& entry(size_t pos) const { return items_[pos]; }

  // Position of `key` in insertion order, or npos.
  size_t index_of(std::string_view key) const {
    if (slots_.empty()) {
      for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].first == key) return i;
      }
      return npos;
    }
    const size_t mask = slots_.size() - 1;
    for (size_t s = hash_of(key) & mask;; s = (s + 1) & mask) {
      const uint32_t slot = slots_[s];
      if (slot == 0) return npos;
      if (items_[slot - 1].first == key) return slot - 1;
    }
  }
  bool contains(std::string_view key) const { return index_of(key) != npos; }
  V* find(std::string_view key) {
    size_t i = index_of(key);
    return i == npos ? nullptr : &items_[i].second;
  }
  const V* find(std::string_view key) const {
    size_t i = index_of(key);
    return i == npos ? nullptr : &items_[i].second;
  }
  const V& at(std::string_view key) const {
    const V* v = find(key);
    if (!v) throw std::out_of_range("OrderedMap::at: " + std::string(key));
    return *v;
  }
  V& at(std::string_view key) {
    V* v = find(key);
    if (!v) throw std::out_of_range("OrderedMap::at: " + std::string(key));
    return *v;
  }
  // Value under `key`, or `fallback` when absent.
  V get_or(std::string_view key, V fallback) const {
    const V* v = find(key);
    return v ? *v : fallback;
  }

  // The value under `key`, appended default-constructed when absent.
  V& operator[](std::string_view key) {
    size_t i = index_of(key);
    if (i != npos) return items_[i].second;
    return append(std::string(key), V{});
  }
  // Inserts at the end, or replaces the value in place when the key exists.
  V& insert_or_assign(std::string key, V value) {
    size_t i = index_of(key);
    if (i != npos) {
      items_[i].second = std::move(value);
      return items_[i].second;
    }
    return append(std::move(key), std::move(value));
  }
  // Inserts only when absent. Returns the stored value and whether it was inserted.
  std::pair<V*, bool> try_emplace(std::string key, V value) {
    size_t i = index_of(key);
    if (i != npos) return {&items_[i].second, false};
    return {&append(std::move(key), std::move(value)), true};
  }

  // Appends a default value under `key`, which the caller knows to be absent.
  V& append_new(std::string key) { return append(std::move(key), V{}); }

  bool erase(std::string_view key) {
    size_t i = index_of(key);
    if (i == npos) return false;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    rebuild_index();
    return true;
  }
  // Removes every entry for which pred(const value_type&) holds, in one pass.
  template <class Pred>
  size_t erase_if(Pred pred) {
    size_t out = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
      if (pred(static_cast<const value_type&>(items_[i]))) continue;
      if (out != i) items_[out] = std::move(items_[i]);
      ++out;
    }
    size_t removed = items_.size() - out;
    if (removed) {
      items_.resize(out);
      rebuild_index();
    }
    return removed;
  }

  bool operator==(const OrderedMap& other) const { return items_ == other.items_; }

 private:
  static constexpr size_t kIndexThreshold = 12;

  static size_t hash_of(std::string_view key) { return std::hash<std::string_view>{}(key); }

  V& append(std::string key, V value) {
    // Most maps hold a few entries: start with room for four rather than growing 1, 2, 4.
    if (items_.capacity() == 0) items_.reserve(4);
    items_.emplace_back(std::move(key), std::move(value));
    if (!slots_.empty() || items_.size() >= kIndexThreshold) {
      if (items_.size() * 2 > slots_.size()) {
        rebuild_index();
      } else {
        place(items_.size() - 1);
      }
    }
    return items_.back().second;
  }
  void place(size_t pos) {
    const size_t mask = slots_.size() - 1;
    size_t s = hash_of(items_[pos].first) & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<uint32_t>(pos + 1);
  }
  void rebuild_index() {
    if (items_.size() < kIndexThreshold) {
      slots_.clear();
      return;
    }
    size_t cap = 32;
    while (cap < items_.size() * 3) cap <<= 1;
    slots_.assign(cap, 0);
    for (size_t i = 0; i < items_.size(); ++i) place(i);
  }

  std::vector<value_type> items_;
  std::vector<uint32_t> slots_;  // 0 empty, else position + 1; size is a power of two
};

}  // namespace zephol
