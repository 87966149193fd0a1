// The inner loop of text layout.
#include "core/primitives/protocol.h"

namespace gorvel::core {
namespace {

enum class ScannerField { X, LastIndex, XTable, CharacterMap, Count };

constexpr uint32_t CharacterCount = 256;
// The stops have an element for each character, and these two after them.
constexpr uint32_t EndOfRunStop = 256;
constexpr uint32_t CrossedXStop = 257;

std::span<const Oop> elementsOfArray(Oop oop) {
    return check(isArray(oop)) ? wordsOf(oop) : std::span<Oop>{};
}

// The x table holds the left edge of each glyph, and the right edge of the last.
int64_t glyphWidth(std::span<const Oop> xTable, Oop glyphIndex) {
    const int32_t glyph = smallValueOf(glyphIndex);
    if (!check(glyph >= 0 && static_cast<size_t>(glyph) + 1 < xTable.size())) return 0;
    return smallValueOf(xTable[glyph + 1]) - smallValueOf(xTable[glyph]);
}

void stopScanning(int64_t x, int32_t index, Oop stop) {
    if (primitiveFailed() || !check(fitsSmallInteger(x))) return;
    initField(receiver(), ScannerField::X, tagInteger(static_cast<int32_t>(x)));
    initField(receiver(), ScannerField::LastIndex, tagInteger(index));
    answer(stop);
}

// Advances x over a run of characters, until one has a stop or would cross the right margin.
void primitiveScanCharacters() {
    const int32_t start = smallValueOf(argument(0));
    const int32_t stop = smallValueOf(argument(1));
    const std::string_view text = checkedTextOf(argument(2));
    const int32_t rightX = smallValueOf(argument(3));
    const auto stops = elementsOfArray(argument(4));
    const int32_t kern = smallValueOf(argument(5));
    const Oop scanner = receiver();
    if (!check(hasFields(scanner, ScannerField::Count))) return;

    int64_t x = smallValueOf(fieldOf(scanner, ScannerField::X));
    const auto xTable = elementsOfArray(fieldOf(scanner, ScannerField::XTable));
    const auto characterMap = elementsOfArray(fieldOf(scanner, ScannerField::CharacterMap));
    check(isSmallInteger(fieldOf(scanner, ScannerField::LastIndex)) && characterMap.size() == CharacterCount);
    check(stops.size() > CrossedXStop && start > 0 && stop > 0 && static_cast<size_t>(stop) <= text.size());
    if (primitiveFailed()) return;

    for (int32_t index = start; index <= stop; ++index) {
        const auto character = static_cast<uint8_t>(text[index - 1]);
        if (stops[character] != heap.nilObject) return stopScanning(x, index, stops[character]);
        const int64_t width = glyphWidth(xTable, characterMap[character]);
        if (primitiveFailed() || x + width > rightX) return stopScanning(x, index, stops[CrossedXStop]);
        x += width + kern;
    }
    stopScanning(x, stop, stops[EndOfRunStop]);
}

}  // namespace

std::span<const PrimitiveRow> textPrimitives() {
    static constexpr PrimitiveRow rows[] = {{103, 6, primitiveScanCharacters}};
    return rows;
}

}  // namespace gorvel::core
