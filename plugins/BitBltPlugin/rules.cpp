#include "rules.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "raster.h"

namespace gorvel::bitblt {
namespace {

// ---- Fields of a word

// Combines the lowest `Count` fields of two words, one by one. The bits above them become 0.
template <int32_t Bits, int32_t Count, class Operation>
uint32_t perField(uint32_t source, uint32_t destination, Operation operation) {
    constexpr uint32_t Mask = lowBits(Bits);
    uint32_t result = 0;
    for (int32_t shift = 0; shift < Bits * Count; shift += Bits)
        result |= (operation(source >> shift & Mask, destination >> shift & Mask) & Mask) << shift;
    return result;
}

template <int32_t Depth, class Operation>
uint32_t perPixel(uint32_t source, uint32_t destination, Operation operation) {
    return perField<Depth, 32 / Depth>(source, destination, operation);
}

// An indexed pixel is a single component. A colour has three, and loses its alpha or its bit 15.
template <int32_t Depth>
constexpr int32_t ComponentBits = Depth < 16 ? Depth : componentBitsAt(Depth);
template <int32_t Depth>
constexpr int32_t ComponentCount = Depth < 16 ? 1 : 3;

template <int32_t Depth, class Operation>
uint32_t perComponent(uint32_t source, uint32_t destination, Operation operation) {
    return perPixel<Depth>(source, destination, [&](uint32_t s, uint32_t d) {
        return perField<ComponentBits<Depth>, ComponentCount<Depth>>(s, d, operation);
    });
}

// All ones in each pixel that is not 0.
template <int32_t Depth>
uint32_t visiblePixels(uint32_t word) {
    if constexpr (Depth == 32) return word != 0 ? AllOnes : 0;
    constexpr uint32_t TopBits = AllOnes / lowBits(Depth) << (Depth - 1);
    const uint32_t tops = (((word & ~TopBits) + ~TopBits) | word) & TopBits;
    return tops | (tops - (tops >> (Depth - 1)));
}

template <int32_t Depth>
uint32_t reversedPixels(uint32_t word) {
    uint32_t result = 0;
    for (int32_t shift = 0; shift < 32; shift += Depth)
        result |= (word >> shift & lowBits(Depth)) << (32 - Depth - shift);
    return result;
}

// ---- Blending

uint32_t mixed(uint32_t source, uint32_t destination, uint32_t alpha) {
    return (source * alpha + destination * (Opaque - alpha) + (Opaque - 1)) / Opaque;
}

// Alpha is mixed like a colour, and so is multiplied by itself.
uint32_t mixedColors(uint32_t source, uint32_t destination, uint32_t alpha) {
    return perField<WideComponent, 4>(source, destination,
                                      [=](uint32_t s, uint32_t d) { return mixed(s, d, alpha); });
}

template <int32_t Depth>
uint32_t mixedPixels(uint32_t source, uint32_t destination, uint32_t alpha) {
    if constexpr (Depth < 16) return destination;
    if constexpr (Depth == 32) return mixedColors(source, destination, alpha);
    return perComponent<16>(source, destination, [=](uint32_t s, uint32_t d) { return mixed(s, d, alpha); });
}

// ---- Counting

uint32_t distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// Indexed pixels count 1 if they differ; colours count the distance between their components.
template <int32_t Depth>
uint32_t differenceBetween(uint32_t source, uint32_t destination) {
    if constexpr (Depth < 16) return std::popcount(visiblePixels<Depth>(source ^ destination)) / Depth;
    uint32_t sum = 0;
    perComponent<Depth>(source, destination, [&](uint32_t s, uint32_t d) { return sum += distance(s, d); });
    return sum;
}

template <int32_t Depth>
uint32_t tallyIndexOf(uint32_t pixel, const ColorMap& map) {
    if constexpr (Depth < 16) return pixel;
    const int32_t bits = map.bitsPerColor();
    return bits == ComponentBits<Depth> ? pixel
                                        : computeDepthMasks(ComponentBits<Depth>, bits).applyTo(pixel);
}

template <int32_t Depth>
void tallyPixels(uint32_t word, uint32_t mask, const ColorMap& map) {
    if (map.table.empty()) return;
    for (int32_t shift = 0; shift < 32; shift += Depth)
        if ((mask >> shift & 1) != 0)
            ++map.entryFor(tallyIndexOf<Depth>(word >> shift & lowBits(Depth), map));
}

// ---- The rules. Each instance has one case left, which is inlined into its own loop.

constexpr bool isBitwise(Rule rule) { return rule <= Rule::SubtractWords; }

template <Rule TheRule>
uint32_t combineBits(uint32_t s, uint32_t d) {
    switch (TheRule) {
    case Rule::Clear: return 0;
    case Rule::And: return s & d;
    case Rule::AndNotDestination: return s & ~d;
    case Rule::Store: return s;
    case Rule::AndNotSource: return ~s & d;
    case Rule::Xor: return s ^ d;
    case Rule::Or: return s | d;
    case Rule::Nor: return ~(s | d);
    case Rule::Equivalence: return ~s ^ d;
    case Rule::Invert: return ~d;
    case Rule::OrNotDestination: return s | ~d;
    case Rule::StoreInverse: return ~s;
    case Rule::OrNotSource: return ~s | d;
    case Rule::Nand: return ~(s & d);
    case Rule::AddWords: return s + d;
    case Rule::SubtractWords: return s - d;
    default: return d;
    }
}

template <Rule TheRule, int32_t Depth>
uint32_t combineComponents(uint32_t s, uint32_t d) {
    constexpr int32_t Bits = ComponentBits<Depth>;
    switch (TheRule) {
    case Rule::Add: return std::min(s + d, lowBits(Bits));
    case Rule::Difference: return distance(s, d);
    case Rule::Maximum: return std::max(s, d);
    case Rule::Minimum: return std::min(s, d);
    case Rule::MinimumOfInverse: return std::min(lowBits(Bits) - s, d);
    default: return ((s + 1) * (d + 1) - 1) >> Bits;
    }
}

template <Rule TheRule, int32_t Depth>
uint32_t combinePixels(uint32_t s, uint32_t d, uint32_t mask, RuleContext& context) {
    switch (TheRule) {
    case Rule::Add:
    case Rule::Difference:
    case Rule::Maximum:
    case Rule::Minimum:
    case Rule::MinimumOfInverse:
    case Rule::Multiply:
        return perComponent<Depth>(
            s, d, [](uint32_t a, uint32_t b) { return combineComponents<TheRule, Depth>(a, b); });

    case Rule::Paint: return s | (d & ~visiblePixels<Depth>(s));
    case Rule::Erase: return d & ~visiblePixels<Depth>(s);
    case Rule::ClearEqual: return d & visiblePixels<Depth>(s ^ d);
    case Rule::ReversePixels: return reversedPixels<Depth>(d);
    case Rule::FixAlpha: return Depth == 32 && d != 0 && alphaOf(d) == 0 ? d | (s & AlphaMask) : d;

    case Rule::Blend: return mixedColors(s, d, alphaOf(s));
    case Rule::BlendWithAlpha: return mixedPixels<Depth>(s, d, context.sourceAlpha);
    case Rule::PaintWithAlpha: {
        const uint32_t painted = visiblePixels<Depth>(s);
        return (mixedPixels<Depth>(s, d, context.sourceAlpha) & painted) | (d & ~painted);
    }

    case Rule::CountDifferenceOfWords: context.difference += differenceBetween<Depth>(s, d); return d;
    case Rule::CountDifference: context.difference += differenceBetween<Depth>(s & mask, d & mask); return d;
    case Rule::TallyWords: tallyPixels<Depth>(d, AllOnes, context.map); return d;
    case Rule::Tally: tallyPixels<Depth>(d, mask, context.map); return d;

    default: return blendedOver(s, d);
    }
}

template <Rule TheRule, int32_t Depth>
uint32_t combine(uint32_t source, uint32_t destination, uint32_t mask, RuleContext& context) {
    if constexpr (isBitwise(TheRule))
        return combineBits<TheRule>(source, destination);
    else
        return combinePixels<TheRule, Depth>(source, destination, mask, context);
}

// ---- Runs of words

template <Rule TheRule, int32_t Depth>
[[gnu::flatten]] void combineRun(const Run& run, RuleContext& sharedContext) {
    // These copies are safe from the stores below, so they can stay in registers.
    RuleContext context = sharedContext;
    uint32_t* const destination = run.destination;
    const uint32_t* const source = run.source;
    const uint32_t halftone = run.halftone;
    const int32_t first = run.firstMask != AllOnes ? 1 : 0;
    const int32_t end = run.lastMask != AllOnes ? run.count - 1 : run.count;

    const auto combineEdge = [&](int32_t i, uint32_t mask) {
        const uint32_t old = destination[i];
        const uint32_t shown = context.hidesMaskedPixels ? old & mask : old;
        destination[i] =
            (combine<TheRule, Depth>(source[i] & halftone, shown, mask, context) & mask) | (old & ~mask);
    };

    if (first != 0) combineEdge(0, run.firstMask);
    for (int32_t i = first; i < end; ++i)
        destination[i] = combine<TheRule, Depth>(source[i] & halftone, destination[i], AllOnes, context);
    if (end != run.count) combineEdge(end, run.lastMask);
    sharedContext.difference = context.difference;
}

// Rules that do the same at every depth share one instance.
template <Rule TheRule, int32_t Depth>
constexpr CombineRun* combinerOf() {
    if constexpr (TheRule >= Rule::Over && TheRule <= Rule::OverWords36)
        return combineRun<Rule::Over, 32>;
    else if constexpr (isBitwise(TheRule) || TheRule == Rule::Blend)
        return combineRun<TheRule, 32>;
    else
        return combineRun<TheRule, Depth>;
}

template <int32_t Depth, size_t... Numbers>
constexpr auto fillRuleTable(std::index_sequence<Numbers...>) {
    return std::array{combinerOf<static_cast<Rule>(Numbers), Depth>()...};
}

template <int32_t Depth>
constexpr auto ruleTable = fillRuleTable<Depth>(std::make_index_sequence<static_cast<size_t>(Rule::Count)>{});

}  // namespace

CombineRun* combinerFor(Rule rule, int32_t destinationDepth) {
    return withDepth(destinationDepth,
                     [=](auto depth) { return ruleTable<depth>[static_cast<size_t>(rule)]; });
}

}  // namespace gorvel::bitblt
