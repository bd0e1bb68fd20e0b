// A hash table in one block of memory, for the lookups of the wire upkeep and
// the net numbering, which make one or more per wire end of a whole circuit:
// open addressing with linear probing, so a lookup costs two multiplications
// and mostly one cache line, and filling the table allocates nothing per
// entry. Any number of slots serves (a key's home is the high half of its hash
// times the number of slots), so a table sized for a known count stays close
// to twice that count. Kept out of the widely included headers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace flat {

// Every bit of the key reaches every bit of the hash.
inline std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

// Entries are plain values; Traits gives Key(entry), Hash(key) and Empty(entry)
// and Vacant() (an empty entry). The table does not check that keys are
// unique: a key added twice is found twice (ForEach), which makes a multimap.
template <class Entry, class Traits>
class TProbeTable {
 public:
  using TKey = decltype(Traits::Key(std::declval<const Entry&>()));

  std::size_t Size() const { return FCount; }
  bool Empty() const { return FCount == 0; }

  // Frees the slots: a table is filled for one pass and then dropped.
  void Clear() {
    std::vector<Entry>().swap(FSlots);
    FCount = 0;
  }

  // Room for n entries without growing.
  void Reserve(std::size_t n) {
    if (n * 2 > FSlots.size()) Rehash(n * 2 + 1);
  }

  Entry* Find(const TKey& key) {
    if (FCount == 0) return nullptr;
    for (std::size_t i = Home(key);; i = Next(i)) {
      Entry& e = FSlots[i];
      if (Traits::Empty(e)) return nullptr;
      if (Traits::Key(e) == key) return &e;
    }
  }
  const Entry* Find(const TKey& key) const { return const_cast<TProbeTable*>(this)->Find(key); }

  // Every entry with this key; fn must not add or erase.
  template <class Fn>
  void ForEach(const TKey& key, Fn&& fn) const {
    if (FCount == 0) return;
    for (std::size_t i = Home(key);; i = Next(i)) {
      const Entry& e = FSlots[i];
      if (Traits::Empty(e)) return;
      if (Traits::Key(e) == key) fn(e);
    }
  }

  // The first entry with this key and a given property, or null.
  template <class Pred>
  Entry* FindIf(const TKey& key, Pred&& pred) {
    if (FCount == 0) return nullptr;
    for (std::size_t i = Home(key);; i = Next(i)) {
      Entry& e = FSlots[i];
      if (Traits::Empty(e)) return nullptr;
      if (Traits::Key(e) == key && pred(e)) return &e;
    }
  }

  // Adds the entry (not empty) and returns where it lies until the next Add or Erase.
  Entry& Add(const Entry& entry) {
    if ((FCount + 1) * 2 > FSlots.size()) Rehash(FSlots.empty() ? 16 : FSlots.size() * 2);
    std::size_t i = Home(Traits::Key(entry));
    while (!Traits::Empty(FSlots[i])) i = Next(i);
    FSlots[i] = entry;
    ++FCount;
    return FSlots[i];
  }

  // Takes out an entry found by Find or FindIf. The entries after it in its
  // run move back where their probe allows, so no marker of a deleted entry
  // is left to lengthen later searches.
  void Erase(Entry* entry) {
    std::size_t hole = static_cast<std::size_t>(entry - FSlots.data());
    for (std::size_t j = Next(hole);; j = Next(j)) {
      Entry& e = FSlots[j];
      if (Traits::Empty(e)) break;
      const std::size_t home = Home(Traits::Key(e));
      // e may fill the hole unless its home lies cyclically in (hole, j].
      const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
      if (stays) continue;
      FSlots[hole] = e;
      hole = j;
    }
    FSlots[hole] = Traits::Vacant();
    --FCount;
  }

 private:
  std::size_t Home(const TKey& key) const {
    return static_cast<std::size_t>((static_cast<unsigned __int128>(Traits::Hash(key)) * FSlots.size()) >> 64);
  }
  std::size_t Next(std::size_t i) const { return i + 1 == FSlots.size() ? 0 : i + 1; }

  void Rehash(std::size_t n) {
    std::vector<Entry> old(std::max<std::size_t>(n, 16), Traits::Vacant());
    old.swap(FSlots);
    for (const Entry& e : old) {
      if (Traits::Empty(e)) continue;
      std::size_t i = Home(Traits::Key(e));
      while (!Traits::Empty(FSlots[i])) i = Next(i);
      FSlots[i] = e;
    }
  }

  std::vector<Entry> FSlots;
  std::size_t FCount = 0;
};

// A map from an object's address to a small value; the null address is not a key.
template <class T, class V>
struct TAddressEntry {
  const T* Key = nullptr;
  V Value{};
};

template <class T, class V>
struct TAddressTraits {
  using E = TAddressEntry<T, V>;
  static const T* Key(const E& e) { return e.Key; }
  static std::uint64_t Hash(const T* p) { return Mix(reinterpret_cast<std::uintptr_t>(p)); }
  static bool Empty(const E& e) { return e.Key == nullptr; }
  static E Vacant() { return {}; }
};

template <class T, class V>
class TAddressMap {
 public:
  void Clear() { FTable.Clear(); }
  void Reserve(std::size_t n) { FTable.Reserve(n); }
  std::size_t Size() const { return FTable.Size(); }
  // False (and nothing changed) when p is a key already.
  bool Add(const T* p, V v) {
    if (FTable.Find(p)) return false;
    FTable.Add({p, v});
    return true;
  }
  V* Find(const T* p) {
    auto* e = FTable.Find(p);
    return e ? &e->Value : nullptr;
  }
  const V* Find(const T* p) const {
    auto* e = FTable.Find(p);
    return e ? &e->Value : nullptr;
  }
  bool Contains(const T* p) const { return FTable.Find(p) != nullptr; }
  bool Erase(const T* p) {
    auto* e = FTable.Find(p);
    if (!e) return false;
    FTable.Erase(e);
    return true;
  }

 private:
  TProbeTable<TAddressEntry<T, V>, TAddressTraits<T, V>> FTable;
};

}  // namespace flat
