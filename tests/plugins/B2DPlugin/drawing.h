// The image's side of B2DPlugin: an engine object with all that it needs, and the ways to drive it. It knows
// the work buffer by word numbers, as an image does, and shares no declaration with the module.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/machine.h"

namespace gorvel::test {

using Words = std::vector<uint32_t>;
using Integers = std::vector<int32_t>;

constexpr uint32_t Red = 0xFFFF0000;
constexpr uint32_t Green = 0xFF00FF00;
constexpr uint32_t Blue = 0xFF0000FF;

// Subscripts into the work buffer. Records begin at `Objects`, and the numbers that edges, fills
// and tables use for a record count from there, not from the start of the buffer.
enum Word {
    Size = 1,
    State = 2,
    ObjectWords = 9,
    StackTop = 10,
    GlobalScan = 11,
    GlobalCount = 12,
    ActiveScan = 13,
    ActiveCount = 14,
    NeedsFlush = 63,
    CurrentY = 88,
    Objects = 128
};
// Zero stands for no reason. The last three are also what "RenderImage" and "RenderScanline"
// answer when they stop for the image, so `render` compares their answers with these.
enum Reason { NoRoom = 1, WrongState, Unflushed, NewEdge, ExternalFill, SteppedEdge };
// In the order of the engine's first four fields, as the constructor fills them.
enum class EngineField { Buffer, Span, Blit, Forms };

inline Literal rectangleOf(int left, int top, int right, int bottom) {
    return instanceOf("Rectangle", {pointOf(left, top), pointOf(right, bottom)});
}

// A ramp whose entries tell their places, and lose nothing to anti-aliasing if there are at most 16.
inline Words rampOf(uint32_t size) {
    Words ramp(size);
    // Entry 3 is 0xF0000030. At level 4 a sub-pixel adds a sixteenth, and each byte here is a
    // multiple of 16, so nothing is rounded off. Entry 17 would be 0xF0000110, whose byte of 1 is
    // lost.
    for (uint32_t i = 0; i < size; ++i) ramp[i] = 0xF0000000 | i << 4;
    return ramp;
}

// Owns an engine and the picture it draws into. Tests add shapes with `insist` or `addBox`, then
// render in one of the ways below, which serve the stops for external edges and fills through the
// functions set at the end of the class.
class Drawing {
public:
    Drawing(int width, int height, int level = 1, size_t bufferWords = 4096) : width_(width) {
        // One object in two roles: the engine writes its colours here, and the form in the BitBlt
        // below reads them from here. The width has one word added.
        const Handle span = Machine::make(zeroWords(width + 1));
        target = Machine::make(formOf(width, height, 32));
        constexpr int StoreRule = 3;
        Literals fields(12);
        fields[0] = Machine::callIn(Module, "primitiveInitializeBuffer", nil, zeroWords(bufferWords));
        fields[1] = span;
        // The fields after the rule are destination x and y, width and height, source x and y, the
        // clip rectangle, and the colour map. The height is one row, and the clip rectangle is the
        // whole target.
        fields[2] = instanceOf("BitBlt", {target, formOf(width + 1, 1, 32, span), nil, StoreRule, 0, 0, 0, 1,
                                          0, 0, 0, 0, width, height, nil});
        // There are no forms until a test sets this field. Bitmap fills refer to its entries by an
        // index that starts at 1.
        fields[3] = arrayOf({});
        engine = Machine::make(instanceOf("Engine", fields));
        call("SetAALevel", level);
        call("SetClipRect", rectangleOf(0, 0, width, height));
    }

    // The name is the primitive's, without "primitive".
    Handle call(const std::string& name, const auto&... arguments) const {
        return Machine::callIn(Module, "primitive" + name, engine, arguments...);
    }
    int64_t reason() const { return call("GetFailureReason").integer(); }

    // Calls again with a slightly larger buffer for as long as room is lacking. Any other failure throws.
    Handle insist(const std::string& name, const auto&... arguments) {
        // `continue` goes through `grow`, so each new attempt has one more word than the last.
        for (;; grow()) {
            // Whatever is held across calls must survive a collection here, the engine's own
            // buffer included.
            if (collectsBetweenCalls) Machine::collectGarbage();
            Handle answer = call(name, arguments...);
            // The reason comes before `failed`, so a lack of room leads to another attempt
            // whatever the answer itself looks like.
            if (reason() == NoRoom) continue;
            if (answer.failed()) throw std::logic_error(name + " failed");
            return answer;
        }
    }

    void grow(size_t words = 1) {
        const Handle larger = Machine::make(zeroWords(buffer().size() + words));
        // The engine still holds the old buffer while it copies. It is exchanged only after the
        // copy has succeeded.
        if (call("CopyBuffer", buffer(), larger).failed()) throw std::logic_error("CopyBuffer failed");
        engine.set(EngineField::Buffer, larger);
        ++growths;
    }

    Handle buffer() const { return engine[EngineField::Buffer]; }
    // The reference points into the present buffer object. Do not keep it over `grow` or a
    // collection, after which the buffer may be elsewhere.
    int32_t& word(size_t index) const { return buffer().body<int32_t>()[index]; }
    Integers words(size_t first, size_t count) const { return {&word(first), &word(first) + count}; }

    void addBox(int left, int top, int right, int bottom, const Literal& fill) {
        insist("AddRect", pointOf(left, top), pointOf(right, bottom), fill, 0, 0);
    }

    // ---- Rendering, to the end

    // With "RenderImage" or "RenderScanline".
    Words render(const std::string& name = "RenderImage") {
        // A stop does not lose its place: after the answer, the same call goes on from there. An
        // answer of 0 needs nothing but the next call.
        while (!call("FinishedProcessing").boolean()) {
            const int64_t stop = insist(name, edgeExport, fillExport).integer();
            if (stop == NewEdge) answerEdge("AddActiveEdgeEntry");
            if (stop == SteppedEdge) answerEdge("ChangedActiveEdgeEntry");
            if (stop == ExternalFill) answerFill();
        }
        return pixels();
    }

    // One pass of the outer loop is one scan line: take in the edges that start, fill between the
    // edges, show the span, step the edges. The three inner loops repeat a step until it answers
    // true, and each false is a question for the image.
    Words renderStepwise() {
        insist("InitializeProcessing");
        while (!call("FinishedProcessing").boolean()) {
            while (!insist("NextGlobalEdgeEntry", edgeExport).boolean()) answerEdge("AddActiveEdgeEntry");
            while (!insist("NextFillEntry", fillExport).boolean()) answerFill();
            insist("DisplaySpanBuffer");
            while (!insist("NextActiveEdgeEntry", edgeExport).boolean()) answerEdge("ChangedActiveEdgeEntry");
        }
        return pixels();
    }

    Words pixels() const { return target[0].elements<uint32_t>(); }
    Words row(int y) const {
        // The target has 32 bits to the pixel, so a row is `width_` words with no padding.
        const auto all = target[0].body<uint32_t>().subspan(y * width_, width_);
        return {all.begin(), all.end()};
    }

    static constexpr const char* Module = "B2DPlugin";

    Handle engine;
    Handle target;
    // Holds the edge's index, x, y, depth and number of lines left, then a field that stays unused
    // here.
    Handle edgeExport = Machine::make(arrayOf(Literals(6)));
    // Holds the fill's index, the left end, the right end and y, then two unused fields.
    Handle fillExport = Machine::make(arrayOf(Literals(6)));
    bool collectsBetweenCalls = false;
    int growths = 0;

    // The image's own edges and fills, by its index for them. An edge ends where `externalBottom` is.
    std::function<int64_t(int64_t index, int64_t y)> externalX;
    // Counted in sub-scan-lines, like the y in `edgeExport`.
    int64_t externalBottom = 0;
    std::function<uint32_t(int64_t index, int64_t x, int64_t y)> externalColor;

private:
    void answerEdge(const std::string& name) {
        const int64_t y = edgeExport[2].integer();
        // The export object is changed in place and handed back, so the index, y and depth return
        // as they came.
        edgeExport.set(1, externalX(edgeExport[0].integer(), y));
        edgeExport.set(4, externalBottom - y);
        insist(name, edgeExport);
    }

    void answerFill() {
        Words colors;
        // The right end is exclusive: from 1 to 4 makes three colours. The count must fit the span
        // exactly.
        for (int64_t x = fillExport[1].integer(); x < fillExport[2].integer(); ++x)
            colors.push_back(externalColor(fillExport[0].integer(), x, fillExport[3].integer()));
        insist("MergeFillFrom", colors, fillExport);
    }

    int width_;
};

// Something of everything, with edges that leave a drawing of 48 by 40 pixels on all sides.
inline void addMedley(Drawing& drawing) {
    // External edges are given in sub-pixels, so their numbers are scaled here. The other shapes
    // are given in pixels.
    const auto level = drawing.call("GetAALevel").integer();
    const Literal form = formOf(2, 2, 32, Words{Red, Green, Blue, 0xFFFFFFFF});
    drawing.engine.set(EngineField::Forms, arrayOf({form}));
    const Handle linear =
        drawing.insist("AddGradientFill", rampOf(16), pointOf(5, 0), pointOf(30, 9), pointOf(0, 9), false);
    const Handle radial =
        drawing.insist("AddGradientFill", rampOf(9), pointOf(30, 20), pointOf(12, 0), pointOf(0, 9), true);
    const Handle tiles =
        drawing.insist("AddBitmapFill", form, nil, true, pointOf(0, 0), pointOf(6, 2), pointOf(-2, 6), 1);
    const Handle external = drawing.insist("RegisterExternalFill", 7);
    drawing.addBox(-5, -5, 60, 30, linear);
    drawing.call("SetDepth", 1);
    drawing.insist("AddOval", pointOf(15, 5), pointOf(55, 37), radial, 3, Green);
    drawing.call("SetDepth", 2);
    drawing.insist("AddPolygon", Integers{-4, 10, 25, -6, 18, 45, -4, 10}, 4, tiles, 2, Blue);
    drawing.insist("AddBezierShape", Integers{4, 20, 70, 60, 30, 4, 30, 4, 30, 4, 4, 20}, 2, 0xFF804020, 1,
                   Red);
    // The two edges start at row 32 and end at row 38. Between them the external fill narrows from
    // pixels 2 to 38 down to 8 to 32.
    drawing.insist("RegisterExternalEdge", 0, 0, 32 * level, 9, external, 0);
    drawing.insist("RegisterExternalEdge", 1, 0, 32 * level, 9, 0, external);
    // Captured by value, because the function is called long after `level` has gone.
    drawing.externalX = [=](int64_t index, int64_t y) {
        return index == 0 ? y - 30 * level : 70 * level - y;
    };
    drawing.externalBottom = 38 * level;
    drawing.externalColor = [](int64_t index, int64_t x, int64_t y) {
        // Fill 7 at x = 2, y = 32 gives 0xFF700220, so a colour tells which question it answered.
        return 0xFF000000 | index << 20 | x << 8 | y;
    };
}

}  // namespace gorvel::test
