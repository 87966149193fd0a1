// The combination rules, which merge source words into destination words.
#pragma once

#include <cstdint>

#include "color_map.h"

namespace gorvel::bitblt {

// By the numbers that the image knows them by.
enum class Rule : int32_t {
    Clear = 0,
    And,
    AndNotDestination,
    Store,
    AndNotSource,
    Keep = 5,
    Xor,
    Or,
    Nor,
    Equivalence,
    Invert = 10,
    OrNotDestination,
    StoreInverse,
    OrNotSource,
    Nand,
    KeepToo = 15,
    Unused16,
    Unused17,
    AddWords,
    SubtractWords,
    Add = 20,
    Difference,
    CountDifferenceOfWords,
    TallyWords,
    Blend,
    Paint = 25,
    Erase,
    Maximum,
    Minimum,
    MinimumOfInverse,
    BlendWithAlpha = 30,
    PaintWithAlpha,
    CountDifference,
    Tally,
    Over,
    OverWords35 = 35,  // 35 and 36 are Over without its direct paths
    OverWords36,
    Multiply,
    ReversePixels,
    ClearEqual,
    FixAlpha = 40,
    Count
};

constexpr bool isUsable(Rule rule) {
    return rule >= Rule::Clear && rule < Rule::Count && rule != Rule::Unused16 && rule != Rule::Unused17;
}

// These ignore both the source Form and the halftone.
constexpr bool needsOnlyDestination(Rule rule) {
    return rule == Rule::Clear || rule == Rule::Keep || rule == Rule::Invert || rule == Rule::KeepToo;
}

constexpr bool takesAlpha(Rule rule) { return rule == Rule::BlendWithAlpha || rule == Rule::PaintWithAlpha; }

constexpr bool countsDifference(Rule rule) {
    return rule == Rule::CountDifferenceOfWords || rule == Rule::CountDifference;
}

// What a rule may use, and add to, besides its two words.
struct RuleContext {
    const ColorMap& map;
    uint32_t sourceAlpha = 0;
    // Whether the rule is shown zeros in place of the destination pixels that lie outside the mask.
    bool hidesMaskedPixels = false;
    uint64_t difference = 0;
};

// Consecutive words of one row. Only the bits under the masks change in the first and the last of them; a
// single word has both masks in `firstMask`.
struct Run {
    uint32_t* destination;
    const uint32_t* source;  // apart from the destination, or no lower in memory
    int32_t count;
    uint32_t firstMask;
    uint32_t lastMask;
    uint32_t halftone;  // ANDed into every source word
};

using CombineRun = void(const Run& run, RuleContext& context);
CombineRun* combinerFor(Rule rule, int32_t destinationDepth);

}  // namespace gorvel::bitblt
