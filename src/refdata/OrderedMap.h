// A map that remembers the order in which keys were first added. Tables and record stores are
// walked in file order, and a record that replaces another keeps its key's place.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

template <class K, class V>
class OrderedMap {
 public:
  using value_type = std::pair<K, V>;
  using const_iterator = typename std::vector<value_type>::const_iterator;
  using iterator = typename std::vector<value_type>::iterator;

  // Inserts, or replaces the value of an existing key in place. True when the key was new.
  bool Set(const K& key, V value) {
    auto it = index_.find(key);
    if (it != index_.end()) {
      items_[it->second].second = std::move(value);
      return false;
    }
    index_.emplace(key, items_.size());
    items_.emplace_back(key, std::move(value));
    return true;
  }
  // Inserts only when the key is absent. True when it was inserted.
  bool TryAdd(const K& key, V value) {
    if (index_.count(key)) return false;
    index_.emplace(key, items_.size());
    items_.emplace_back(key, std::move(value));
    return true;
  }

  V* Find(const K& key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &items_[it->second].second;
  }
  const V* Find(const K& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &items_[it->second].second;
  }
  bool Contains(const K& key) const { return index_.count(key) > 0; }

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void clear() {
    items_.clear();
    index_.clear();
  }
  const value_type& at(std::size_t i) const { return items_.at(i); }

  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

 private:
  std::vector<value_type> items_;
  std::unordered_map<K, std::size_t> index_;
};
