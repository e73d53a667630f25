// A map keyed by tile coordinate that remembers insertion order, as the game's dictionaries do:
// iteration follows first insertion, and setting an existing key replaces the value in place.
// The order matters for what the authoring writer emits and for the order views are made in.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/math.h"

template <class V>
class CoordMap {
 public:
  using Key = engine::Vector2Int;
  using Entry = std::pair<Key, V>;

  V& operator[](Key k) {
    auto it = index_.find(k);
    if (it != index_.end()) return entries_[it->second].second;
    index_.emplace(k, entries_.size());
    entries_.emplace_back(k, V{});
    return entries_.back().second;
  }
  void Set(Key k, V v) { (*this)[k] = std::move(v); }

  V* Find(Key k) {
    auto it = index_.find(k);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  const V* Find(Key k) const {
    auto it = index_.find(k);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  bool Contains(Key k) const { return index_.count(k) != 0; }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() {
    entries_.clear();
    index_.clear();
  }

  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  // Same keys with equal values, whatever the order.
  bool SameContent(const CoordMap& o) const {
    if (size() != o.size()) return false;
    for (auto& [k, v] : entries_) {
      const V* ov = o.Find(k);
      if (!ov || !(*ov == v)) return false;
    }
    return true;
  }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<Key, size_t> index_;
};
