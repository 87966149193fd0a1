// Stamping the rasterizer's work areas, and checking them before a run.
#include "work_areas.h"

namespace gorvel::soft3d {
namespace {

template <class Area>
constexpr bool HasRecords = requires {
    typename Area::Record;
};

// Null if the array is too small for the header and one record.
template <class Area>
Area* areaIn(std::span<uint32_t> array) {
    size_t leastSize = sizeof(Area);
    if constexpr (HasRecords<Area>) leastSize += sizeof(typename Area::Record);
    return array.size_bytes() >= leastSize ? reinterpret_cast<Area*>(array.data()) : nullptr;
}

template <class Area>
uint32_t roomIn(std::span<uint32_t> array) {
    return static_cast<uint32_t>((array.size_bytes() - sizeof(Area)) / sizeof(typename Area::Record));
}

// Writes the header of an empty area, keeping only its capacity.
template <class Area>
void makeEmpty(Area& area) {
    Area empty{};
    empty.magic = Area::Magic;
    empty.self = addressOf(&area);
    if constexpr (HasRecords<Area>) empty.capacity = area.capacity;
    if constexpr (requires { area.freeCount; }) empty.freeCount = area.capacity;
    if constexpr (requires { area.markers; }) {
        empty.nextCrossing = addressOf(&area.markers[0]);
        empty.lastCrossing = addressOf(&area.markers[1]);
    }
    area = empty;
}

template <class Area>
bool stamp(std::span<uint32_t> array) {
    Area* area = areaIn<Area>(array);
    if (!area) return false;
    if constexpr (HasRecords<Area>) area->capacity = roomIn<Area>(array);
    makeEmpty(*area);
    return true;
}

// Null unless the array has the area's stamp, and room for all that its header claims.
template <class Area>
Area* stampedAreaIn(std::span<uint32_t> array) {
    Area* area = areaIn<Area>(array);
    if (!area || area->magic != Area::Magic) return nullptr;
    bool fits = true;
    if constexpr (HasRecords<Area>) fits = area->capacity <= roomIn<Area>(array);
    if constexpr (requires { area->count; }) fits = fits && area->count <= area->capacity;
    if constexpr (requires { area->freeCount; }) {
        fits = fits && area->highWaterMark <= area->capacity && area->freeCount <= area->capacity &&
               area->freeCount >= area->capacity - area->highWaterMark;
    }
    return fits ? area : nullptr;
}

// A finished run leaves every record that it used in the free list, which moves with the area. A list of
// that length which stays among those records, and ends, has each of them once.
template <class Area>
bool relocateFreeList(Area& area) {
    using Record = typename Area::Record;
    const uint32_t distance = addressOf(&area).word - area.self.word;
    const uint32_t firstRecord = addressOf(after<Record>(&area)).word;
    Address<Record>* link = &area.firstFree;
    for (uint32_t step = 0; step < area.highWaterMark; ++step) {
        const uint32_t offset = link->word + distance - firstRecord;
        if (offset % sizeof(Record) != 0 || offset / sizeof(Record) >= area.highWaterMark) return false;
        link->word += distance;
        link = &(*link)->link;
    }
    area.self = addressOf(&area);
    return !*link;
}

template <class Area>
bool reclaimRecords(Area& area) {
    if (area.freeCount == area.capacity) return relocateFreeList(area);
    makeEmpty(area);
    return true;
}

}  // namespace

bool stampWorkAreas(const WorkArrays& arrays) {
    return stamp<B3DFaceAllocator>(arrays.faces) && stamp<B3DEdgeAllocator>(arrays.edges) &&
           stamp<B3DAttrAllocator>(arrays.attributes) && stamp<B3DActiveEdgeTable>(arrays.activeEdges) &&
           stamp<B3DAddedEdgeList>(arrays.addedEdges) && stamp<B3DFillList>(arrays.fillList);
}

std::optional<WorkAreas> checkAndRelocateAreas(const WorkArrays& arrays) {
    auto* faces = stampedAreaIn<B3DFaceAllocator>(arrays.faces);
    auto* edges = stampedAreaIn<B3DEdgeAllocator>(arrays.edges);
    auto* attributes = stampedAreaIn<B3DAttrAllocator>(arrays.attributes);
    auto* activeEdges = stampedAreaIn<B3DActiveEdgeTable>(arrays.activeEdges);
    auto* addedEdges = stampedAreaIn<B3DAddedEdgeList>(arrays.addedEdges);
    auto* fillList = stampedAreaIn<B3DFillList>(arrays.fillList);
    if (!faces || !edges || !attributes || !activeEdges || !addedEdges || !fillList) return std::nullopt;
    if (!reclaimRecords(*faces) || !reclaimRecords(*edges) || !reclaimRecords(*attributes))
        return std::nullopt;
    makeEmpty(*activeEdges);
    makeEmpty(*addedEdges);
    makeEmpty(*fillList);
    return WorkAreas{*faces, *edges, *attributes, *activeEdges, *addedEdges, *fillList};
}

}  // namespace gorvel::soft3d
