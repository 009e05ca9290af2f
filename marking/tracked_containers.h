// The containers with automatic repair switched on, in the order they were switched on.
#pragma once

#include <arkapi/api.h>

#include "host/engine_array.h"

namespace mendwell {

// Weak references: an entry whose container the game destroyed reads as empty.
using TrackedList = host::Array<FWeakObjectPtr>;

TrackedList& TrackedContainers();

// Appends without looking for the container first: duplicates are possible.
void Track(APrimalStructureItemContainer* container);
// The container an entry refers to, or null once it is gone.
APrimalStructureItemContainer* ContainerOf(const FWeakObjectPtr& entry);

}  // namespace mendwell
