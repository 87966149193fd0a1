// Any BitBlt object and any arguments, given to each primitive. A refusal must leave the pixels as they were.
//
// The sanitizers cannot see where an object ends, so the Forms are often surfaces, whose ends they can see.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cstdlib>

#include "tests/plugins/BitBltPlugin/test_surface.h"
#include "tests/support/heap_check.h"

namespace gorvel::test {
namespace {

class Scenario {
public:
    // The members after input_ take their initial values from it, so the two pictures are drawn
    // here, before run begins.
    Scenario(const uint8_t* data, size_t size) : input_(data, size) {}

    void run(const Machine& machine) {
        const Handle bitBlt = Machine::make(object());
        // Taken after the BitBlt object is built and before the call. It covers the heap bits and
        // the surface, since either may back the destination.
        const auto before = pixels();
        // The number drawn here also indexes the names below, so their order must follow the
        // enumerators Copy, Warp, Line, Glyphs.
        const int primitive = between(Copy, Glyphs);
        const char* const names[] = {"primitiveCopyBits", "primitiveWarpBits", "primitiveDrawLoop",
                                     "primitiveDisplayString"};
        Literals operands = argumentsOf(primitive);
        operands.insert(operands.begin(), bitBlt);
        const bool failed = machine.callWith(names[primitive], operands).failed();

        // A glyph run stops at its first bad glyph, having drawn those before it.
        if (failed && primitive != Glyphs && pixels() != before) std::abort();
        // Holds after success and failure alike: a primitive that locked a surface must have
        // unlocked it again before it returned.
        if (destination_.openLocks != 0 || source_.openLocks != 0) std::abort();
    }

private:
    enum { Copy, Warp, Line, Glyphs };

    int between(int least, int most) { return input_.ConsumeIntegralInRange(least, most); }
    // True for 6 of 256 values. An object has many fields that may each turn to junk, so a higher
    // rate would leave few objects that get past the first checks.
    bool rarely() { return between(0, 255) >= 250; }

    // Counting from 1 keeps the first word from being zero, and the odd factor, modulo 2^32, keeps
    // the words distinct. Thus the first two are 0x9E3779B9 and 0x3C6EF372, and a misplaced pixel
    // is likely to show.
    static Words pattern(size_t count) {
        Words words(count);
        for (size_t i = 0; i < count; ++i) words[i] = static_cast<uint32_t>(i + 1) * 0x9E3779B9;
        return words;
    }

    Picture picture() {
        // The shift gives the depths 32, 16, 8, 4, 2 and 1, and the sign is drawn apart from them.
        // The words follow in a second step, as their number depends on width and depth.
        Picture result{between(0, 70), between(0, 5),
                       (input_.ConsumeBool() ? -1 : 1) * (32 >> between(0, 5))};
        result.words = pattern(static_cast<size_t>(result.wordsPerRow()) * result.height);
        return result;
    }

    // Values of the wrong kind or size for most fields. The last choice is the destination's own
    // bits, which then turn up in a second role.
    Literal junk() {
        switch (between(0, 7)) {
        case 0: return nil;
        case 1: return between(MinSmallInteger, MaxSmallInteger);
        case 2: return static_cast<double>(input_.ConsumeIntegral<int32_t>());
        case 3: return std::bit_cast<double>(input_.ConsumeIntegral<uint64_t>());
        case 4: return zeroBytes(between(0, 20));
        case 5: return pattern(between(0, 20));
        case 6: return arrayOf(Literals(between(0, 5), 1));
        default: return bits_;
        }
    }

    Literal orJunk(const Literal& value) { return rarely() ? junk() : value; }

    Literal number() {
        // These limits are given as doubles because the two 32-bit ones lie outside the
        // SmallInteger range. Ordinary values go from -8 to 72, a little beyond both edges of the
        // widest picture, which is 70.
        if (rarely())
            return input_.PickValueInArray<double>({INT32_MIN, INT32_MAX, MinSmallInteger, MaxSmallInteger});
        return input_.ConsumeBool() ? orJunk(between(-8, 72)) : nil;
    }

    Literal form(const Picture& shape, const Literal& bits, const TestSurface& surface) {
        return arrayOf({orJunk(input_.ConsumeBool() ? Literal{surface.handle()} : bits), orJunk(shape.width),
                        orJunk(shape.height), orJunk(shape.signedDepth)});
    }

    Literal colorMap() {
        const auto fourWords = [&] {
            Words words(4);
            for (uint32_t& word : words)
                word = rarely() ? input_.ConsumeIntegral<uint32_t>() : between(-40, 40);
            return orJunk(words);
        };
        // Halving the power of two gives the sizes 0, 1, 2, 4 and so on up to 4096, so an empty
        // table occurs as well.
        const Literal table = orJunk(pattern((size_t{1} << between(0, 13)) / 2));
        return input_.ConsumeBool() ? table : arrayOf({fourWords(), fourWords(), table});
    }

    Literal halftone() {
        // Either bare words or four fields in the order that form() uses. The height is drawn
        // apart from the words, so a height of 5 can come with a single word.
        const Literal words = orJunk(pattern(between(1, 5)));
        return input_.ConsumeBool() ? words : arrayOf({words, 1, orJunk(between(0, 5)), 1});
    }

    Literal object() {
        const Handle destination = Machine::make(form(destinationShape_, bits_, destination_));
        // The last two overlap the destination: one is the very same object, the other a second
        // form over the same bits or surface. Copying within one picture is thereby covered.
        const Literal sources[] = {form(sourceShape_, sourceShape_.words, source_), nil, destination,
                                   form(destinationShape_, bits_, destination_)};
        Literals fields{orJunk(destination), orJunk(sources[between(0, 3)]),
                        input_.ConsumeBool() ? halftone() : nil, orJunk(between(0, 41))};
        while (fields.size() < fieldNumber(field::ColorMap)) fields.push_back(number());
        // The loop before stops when the next free place is the colour map's, so this push lands
        // there. Fields added earlier shorten that loop and do not move the map.
        fields.push_back(input_.ConsumeBool() ? colorMap() : nil);
        while (fields.size() < fieldNumber(field::WarpCount))
            fields.push_back(orJunk(between(-16, 239) * 4099));
        // Cuts the object to any length from nothing to what it had, so that each field can be the
        // first one lacking.
        if (rarely()) fields.resize(between(0, static_cast<int>(fieldNumber(field::WarpCount))));
        return orJunk(arrayOf(fields));
    }

    // Honest requests for a vast amount of work are left out: many samples, and a long line with a wide
    // brush.
    Literals argumentsOf(int primitive) {
        // Copy takes none to two operands, so the count may be wrong too. Glyphs leaves the switch
        // and builds its six operands below.
        switch (primitive) {
        case Copy: return Literals(between(0, 2), orJunk(between(-1, 256)));
        case Warp: return {between(-1, 5), input_.ConsumeBool() ? orJunk(pattern(between(0, 256))) : nil};
        case Line: return {between(-100, 100), between(-100, 100)};
        default: break;
        }
        Literals glyphs(256, 0);
        // The string holds the codes 0 to 3, so these four entries are the ones it looks up. The
        // other 252 stay 0.
        for (size_t code = 0; code < 4; ++code) glyphs[code] = orJunk(between(0, 3));
        Literals edges;
        while (edges.size() < 4) edges.push_back(orJunk(between(-8, 72)));
        return {orJunk(std::vector<uint8_t>{0, 1, 2, 3}),
                orJunk(between(1, 4)),
                orJunk(between(1, 4)),
                orJunk(arrayOf(glyphs)),
                orJunk(arrayOf(edges)),
                orJunk(between(-9, 9))};
    }

    std::pair<Words, Words> pixels() const { return {bits_.elements<uint32_t>(), destination_.words()}; }

    // Members are initialised in the order of declaration, and each needs those above it: the
    // pictures draw from input_, and the bits and surfaces are made from the pictures. Do not
    // reorder them.
    FuzzedDataProvider input_;
    Picture destinationShape_ = picture();
    Picture sourceShape_ = picture();
    Handle bits_ = Machine::make(destinationShape_.words);
    TestSurface destination_{destinationShape_};
    TestSurface source_{sourceShape_};
};

}  // namespace
}  // namespace gorvel::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gorvel::test;
    static const Machine machine{"BitBltPlugin"};
    Scenario{data, size}.run(machine);
    // The scenario is a temporary that is gone by now, so this looks at the heap after its handles
    // have been released.
    if (!heapFault().empty()) std::abort();
    return 0;
}
