// The two tables of edge indexes. The global one holds every edge that can touch the clip rectangle, by its
// start; the active one holds those that cross the current scan line, from left to right.
#pragma once

#include <cstdint>

#include "work_buffer.h"

namespace gorvel::b2d {

// How a step ended, unless the engine stopped. A step that waits has its table's scan index on the external
// edge, or has noted the fill in the header.
enum class Progress { Done, WaitsForImage };

// Also checks the chain of records, and that each edge's fills are records of that chain.
void buildGlobalEdgeTable(WorkBuffer& buffer);

// Activates the edges that start on or above the current scan line.
Progress advanceGlobalEdges(WorkBuffer& buffer);

// Moves the active edges on to the current scan line, and drops those that have ended.
Progress advanceActiveEdges(WorkBuffer& buffer);

// Passes over an edge that has no lines. The caller has made sure of one free word.
void insertActiveEdge(WorkBuffer& buffer, int32_t index);

// The edge at the active scan index has moved, or ended: puts it in its place, and turns to the next.
void settleCurrentActiveEdge(WorkBuffer& buffer);

}  // namespace gorvel::b2d
