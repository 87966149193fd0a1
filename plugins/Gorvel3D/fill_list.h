// Keeping the fill list in order: the visible face, the "top fill", first, and the others by least depth.
#pragma once

#include <cstdint>

#include "work_areas.h"

namespace gorvel::soft3d {

inline bool isFilling(Address<Face> face) { return (face->flags & Face::InFillList) != 0; }

// Before no face means at the end.
inline void insertFill(B3DFillList& list, Address<Face> face, Address<Face> before) {
    Address<Face>& linkBack = before ? before->previous : list.last;
    const Address<Face> previous = linkBack;
    face->flags |= Face::InFillList;
    face->previous = previous;
    face->next = before;
    linkBack = face;
    (previous ? previous->next : list.first) = face;
}

inline void removeFill(B3DFillList& list, Address<Face> face) {
    const Address<Face> previous = face->previous;
    const Address<Face> next = face->next;
    face->flags &= ~Face::InFillList;
    (previous ? previous->next : list.first) = next;
    (next ? next->previous : list.last) = previous;
}

// The first face behind the top fill whose least depth is not below `minZ`, if any.
inline Address<Face> firstFillFrom(const B3DFillList& list, float minZ) {
    Address<Face> face = list.first->next;
    while (face && face->minZ < minZ) face = face->next;
    return face;
}

// The face becomes the top fill, and the one that was goes to its place among the others.
inline void b3dAddFrontFill(B3DFillList& list, Address<Face> face) {
    if (const Address<Face> top = list.first) {
        if (const Address<Face> place = firstFillFrom(list, top->minZ); place != top->next) {
            removeFill(list, top);
            insertFill(list, top, place);
        }
    }
    insertFill(list, face, list.first);
}

// There must be a top fill. The search for the face's place starts from the end that seems closer.
inline void b3dAddBackFill(B3DFillList& list, Address<Face> face) {
    const float minZ = face->minZ;
    Address<Face> place;
    if (minZ < list.last->minZ && minZ <= (double{list.first->minZ} + list.last->minZ) / 2) {
        place = firstFillFrom(list, minZ);
    } else {
        for (auto other = list.last; other != list.first && other->minZ > minZ; other = other->previous)
            place = other;
    }
    insertFill(list, face, place);
}

inline void bringFillToFront(B3DFillList& list, Address<Face> face) {
    removeFill(list, face);
    b3dAddFrontFill(list, face);
}

// The face that is nearest at this point becomes the top fill.
inline void b3dSearchForNewTopFill(B3DFillList& list, int32_t x, int32_t y) {
    if (list.first == list.last) return;
    Address<Face> nearest = list.first;
    double leastDepth = nearest->depthAt(x, y);
    for (Address<Face> face = nearest->next; face && face->minZ <= leastDepth; face = face->next) {
        if (const double depth = face->depthAt(x, y); depth < leastDepth) {
            nearest = face;
            leastDepth = depth;
        }
    }
    if (nearest != list.first) bringFillToFront(list, nearest);
}

}  // namespace gorvel::soft3d
