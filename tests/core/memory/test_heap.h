// A heap to experiment on, for the tests, fuzz targets and benchmarks that work on the object memory
// directly.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/memory/allocation.h"
#include "core/memory/remembered_set.h"
#include "tests/support/test_host.h"
#include "tools/imagebuilder/image.h"

namespace gorvel::test {

// The kernel, and the classes WeakHolder (two fixed fields), CompactWeak (one), Wide (70) and OtherBytes.
builder::Image testImage();
// Starts afresh, with a new host.
void loadTestHeap(uint64_t heapRoom = DefaultHeapRoom);

Oop classNamed(std::string_view name);
Oop newObject(std::string_view className, uint32_t count = 0);
using core::newString;
Oop newArrayOf(std::initializer_list<Oop> elements);

// Uses up the free chunk but for that many bytes, and answers the object that has taken the rest.
Oop newBallastLeaving(uint32_t bytes);

// An element of the well-known objects that neither core nor kernel uses: a root that a snapshot keeps.
constexpr size_t AnchorIndex = 31;
inline Oop anchor() { return core::fieldOf(core::heap.wellKnownObjects, AnchorIndex); }
inline void setAnchor(Oop oop) { core::storeField(core::heap.wellKnownObjects, AnchorIndex, oop); }

// What the core prints before it ends the program with status -1; empty if the action does not end that way.
std::string fatalOutputOf(const std::function<void()>& action);

}  // namespace gorvel::test
