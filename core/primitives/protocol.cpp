/*
 * Makes a String in object memory, sized to the text, and copies the bytes in.
 */
#include "core/primitives/protocol.h"

#include <algorithm>

namespace gorvel::core {

Oop newString(std::string_view text) {
    const Oop string = newInstance(wellKnown(WellKnown::StringClass), static_cast<uint32_t>(text.size()));
    // The text must lie outside object memory, as the allocation above may move objects.
    std::ranges::copy(text, bytesOf(string).begin());
    return string;
}

}  // namespace gorvel::core
