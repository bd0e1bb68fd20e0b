// The flat hash table against a plain multimap: adds, finds and erases in a
// random order, with keys crowded into a few homes so that runs of entries
// wrap round the end of the slots and an erase moves entries back over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <vector>

#include "core/FlatTable.h"

namespace {

struct TEntry {
  std::uint32_t Key = 0;
  std::uint32_t Value = 0;
};

// Four homes in all, one of them at the last slots; 0 is no key.
struct TCrowdedTraits {
  static std::uint32_t Key(const TEntry& e) { return e.Key; }
  static std::uint64_t Hash(std::uint32_t key) {
    return static_cast<std::uint64_t>(key & 3u) << 62 | (key & 3u) * 0x3FFFFFFFFFFFFFFFULL;
  }
  static bool Empty(const TEntry& e) { return e.Key == 0; }
  static TEntry Vacant() { return {}; }
};

struct TMixedTraits : TCrowdedTraits {
  static std::uint64_t Hash(std::uint32_t key) { return flat::Mix(key); }
};

template <class Traits>
void AgreeWithAMultimap(unsigned seed) {
  flat::TProbeTable<TEntry, Traits> table;
  std::multimap<std::uint32_t, std::uint32_t> plain;
  std::mt19937 random(seed);
  std::uint32_t nextValue = 1;
  for (int step = 0; step < 4000; ++step) {
    const std::uint32_t key = 1 + random() % 24;
    if (random() % 3 != 0) {
      table.Add({key, nextValue});
      plain.emplace(key, nextValue++);
    } else if (auto [first, last] = plain.equal_range(key); first != last) {
      // Erase one entry of the key, found by its value.
      const std::uint32_t value = std::next(first, random() % std::distance(first, last))->second;
      TEntry* e = table.FindIf(key, [&](const TEntry& x) { return x.Value == value; });
      ASSERT_NE(e, nullptr) << "step " << step;
      table.Erase(e);
      for (auto it = first; it != last; ++it)
        if (it->second == value) {
          plain.erase(it);
          break;
        }
    }
    ASSERT_EQ(table.Size(), plain.size()) << "step " << step;
    for (std::uint32_t k = 1; k <= 24; ++k) {
      std::vector<std::uint32_t> got, want;
      table.ForEach(k, [&](const TEntry& e) { got.push_back(e.Value); });
      for (auto [first, last] = plain.equal_range(k); first != last; ++first) want.push_back(first->second);
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      ASSERT_EQ(got, want) << "key " << k << ", step " << step;
      ASSERT_EQ(table.Find(k) != nullptr, !want.empty()) << "key " << k << ", step " << step;
    }
  }
}

TEST(FlatTable, CrowdedKeysAgreeWithAMultimapThroughAddsAndErases) {
  for (unsigned seed : {1u, 2u, 3u}) AgreeWithAMultimap<TCrowdedTraits>(seed);
}

TEST(FlatTable, MixedKeysAgreeWithAMultimapThroughAddsAndErases) {
  for (unsigned seed : {4u, 5u}) AgreeWithAMultimap<TMixedTraits>(seed);
}

TEST(FlatTable, AddressMapTakesEachAddressOnce) {
  int objects[3] = {};
  flat::TAddressMap<int, std::uint32_t> map;
  EXPECT_TRUE(map.Add(&objects[0], 7));
  EXPECT_FALSE(map.Add(&objects[0], 8)) << "a second add of a key changes nothing";
  EXPECT_TRUE(map.Add(&objects[1], 9));
  EXPECT_EQ(*map.Find(&objects[0]), 7u);
  EXPECT_EQ(map.Find(&objects[2]), nullptr);
  EXPECT_TRUE(map.Erase(&objects[0]));
  EXPECT_FALSE(map.Erase(&objects[0]));
  EXPECT_FALSE(map.Contains(&objects[0]));
  EXPECT_EQ(*map.Find(&objects[1]), 9u);
  EXPECT_EQ(map.Size(), 1u);
}

}  // namespace
