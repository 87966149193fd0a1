/*
 * Has COM create a GUID and answers its bytes, or nothing on failure.
 */
#include "guid.h"

#include <windows.h>

#include <objbase.h>

#include <bit>

namespace gorvel::uuid {

std::optional<GuidBytes> newGuidBytes() {
    GUID guid;
    if (FAILED(CoCreateGuid(&guid))) return std::nullopt;
    return std::bit_cast<GuidBytes>(guid);
}

}  // namespace gorvel::uuid
