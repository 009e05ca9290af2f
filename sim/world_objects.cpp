// What the save and the trace both read of the world's objects: a container's queue.
#include "sim/world_objects.h"

#include <unordered_map>
#include <utility>

#include "standin/control.h"

namespace mendwell::sim {
namespace {

using ItemKey = std::pair<uint32_t, uint32_t>;

struct ItemKeyHash {
  size_t operator()(const ItemKey& key) const {
    // The first number fills the upper 32 bits and the second the lower, so {1, 2} and {2, 1} hash
    // from different values. It is widened before the shift because shifting a 32-bit value by 32
    // is undefined.
    return std::hash<uint64_t>()((uint64_t{key.first} << 32) | key.second);
  }
};

}  // namespace

std::vector<const UPrimalItem*> QueuedItems(const APrimalStructureItemContainer& container) {
  // The container must have an inventory: the pointer is followed untested.
  const TArray<FItemCraftQueueEntry>& queue = container.MyInventoryComponent->ItemCraftQueueEntries;
  if (queue.ArrayNum == 0) return {};
  std::unordered_map<ItemKey, const UPrimalItem*, ItemKeyHash> by_key;
  for (const UPrimalItem* item : standin::world().Items(&container)) {
    by_key.emplace(ItemKey{item->ItemID.ItemID1, item->ItemID.ItemID2}, item);
  }
  std::vector<const UPrimalItem*> queued;
  for (int32_t i = 0; i < queue.ArrayNum; ++i) {
    auto it = by_key.find({queue.Data[i].ItemID.ItemID1, queue.Data[i].ItemID.ItemID2});
    // An item queued twice is returned twice.
    if (it != by_key.end()) queued.push_back(it->second);
  }
  return queued;
}

}  // namespace mendwell::sim
