// Any shapes and fills, any order of primitives, and any damage to the work buffer between them.
//
// All objects lie in one heap, where the address sanitizer sees no border between them. So the heap is
// checked after each input, with the words that no primitive may write, and copies are rendered outside the
// heap too.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "plugins/B2DPlugin/renderer.h"
#include "tests/plugins/B2DPlugin/drawing.h"
#include "tests/support/heap_check.h"

namespace gorvel::test {
namespace {

constexpr int Width = 24;
constexpr int Height = 16;

class Session {
public:
    explicit Session(FuzzedDataProvider& input)
        : input_(input), drawing_(Width, Height, below(5), 256 + 8 * below(200)) {
        const int depth = 1 << below(6);
        Words bits(formOf(5, 3, depth)[0].elements<uint32_t>().size(), 0x9E3779B9);
        form_ = Machine::make(formOf(5, 3, depth, bits));
        drawing_.engine.set(EngineField::Forms, arrayOf({form_}));
    }

    void run() {
        const Literal formBefore = form_.literal();
        // A background, so that the painters have work whatever follows.
        addFill();
        call("AddRect", {pointOf(1, 1), pointOf(Width + 1, Height), fills_.back(), 0, 0});
        while (input_.remaining_bytes() > 0) {
            switch (below(8)) {
            case 0: changeSetting(); break;
            case 1: addFill(); break;
            case 2:
            case 3: addShape(); break;
            case 4: damage(); break;
            case 5: renderCopy(); break;
            default: render();
            }
        }
        const bool spareWordIsClear = drawing_.engine[EngineField::Span].body<uint32_t>().back() == 0;
        Machine::collectGarbage();  // which keeps the heap quick to check
        if (!spareWordIsClear || form_ != formBefore || !heapFault().empty()) std::abort();
    }

private:
    int below(int limit) { return input_.ConsumeIntegralInRange(0, limit - 1); }
    bool flag() { return input_.ConsumeBool(); }

    // Mostly in or near the picture.
    int32_t number() {
        const int small = below(256);
        if (small < 240) return small % 48 - 8;
        return small < 248 ? input_.ConsumeIntegral<int16_t>() : input_.ConsumeIntegral<int32_t>();
    }
    int32_t smallInteger() { return std::clamp(number(), MinSmallInteger, MaxSmallInteger); }
    Literal point() { return pointOf(static_cast<double>(number()), smallInteger()); }
    uint32_t fill() { return flag() ? Red + below(4) : fills_[below(static_cast<int>(fills_.size()))]; }

    Literal colorMap() {
        return flag() ? nil : Literal{rampOf(1 << std::min<int64_t>(form_[3].integer(), 8))};
    }

    template <class T>
    std::vector<T> numbers(size_t count) {
        std::vector<T> all(count);
        for (T& each : all) each = static_cast<T>(number());
        return all;
    }

    // The braces round the arguments fix the order in which they take their input.
    Handle call(const std::string& name, Literals arguments = {}) {
        arguments.insert(arguments.begin(), drawing_.engine);
        return Machine::callInWith(Drawing::Module, "primitive" + name, arguments);
    }

    void changeSetting() {
        switch (below(6)) {
        case 0: call("SetDepth", {smallInteger()}); break;
        case 1: call("SetOffset", {point()}); break;
        case 2: call("SetClipRect", {arrayOf({point(), point()})}); break;
        case 3: call("SetEdgeTransform", {numbers<float>(6)}); break;
        case 4: call("SetColorTransform", {numbers<float>(8)}); break;
        default: {
            const Handle larger = Machine::make(zeroWords(drawing_.buffer().size() + below(64)));
            if (!call("CopyBuffer", {drawing_.buffer(), larger}).failed())
                drawing_.engine.set(EngineField::Buffer, larger);
        }
        }
    }

    void addFill() {
        Handle index;
        switch (below(3)) {
        case 0:
            index = call("AddGradientFill", {rampOf(below(20)), point(), point(), point(), flag()});
            break;
        case 1:
            index = call("AddBitmapFill", {form_, colorMap(), flag(), point(), point(), point(), 1});
            break;
        default: index = call("RegisterExternalFill", {1});
        }
        fills_.push_back(index.failed() ? number() : static_cast<uint32_t>(index.integer()));
    }

    void addShape() {
        const int count = below(4);
        const auto runs = [&] { return Words{static_cast<uint32_t>(count << 16 | below(4))}; };
        switch (below(8)) {
        case 0: call("AddLine", {point(), point(), fill(), fill()}); break;
        case 1: call("AddBezier", {point(), point(), point(), fill(), fill()}); break;
        case 2: call("AddRect", {point(), point(), fill(), smallInteger(), fill()}); break;
        case 3: call("AddOval", {point(), point(), fill(), smallInteger(), fill()}); break;
        case 4:
            call("AddPolygon", {numbers<int32_t>(below(9)), count, fill(), smallInteger(), fill()});
            break;
        case 5:
            call("AddBezierShape", {numbers<int32_t>(6 * count), count, fill(), smallInteger(), fill()});
            break;
        case 6:
            call("AddCompressedShape",
                 {numbers<int32_t>(6 * count), count, runs(), runs(), runs(), runs(), Words{fill(), fill()}});
            break;
        default: call("RegisterExternalEdge", {1, smallInteger(), smallInteger(), 0, fill(), fill()});
        }
    }

    // The words that matter are the header, the records and tables after it, and the stack at the end.
    void damage() {
        const auto size = static_cast<int>(drawing_.buffer().size());
        const int used = std::clamp(drawing_.word(ObjectWords), 0, size);
        const int places[] = {below(Objects), Objects + below(used + 1), Objects + used + below(16),
                              size - 1 - below(12)};
        int32_t& word = drawing_.word(places[below(4)] % size);
        word = flag() ? number() : word ^ 1 << below(32);
    }

    // A whole image can have as many lines as its clip rectangle, so it goes by lines here.
    void render() {
        const Handle& edge = drawing_.edgeExport;
        const Handle& request = drawing_.fillExport;
        const auto position = [&] {
            return arrayOf({0, smallInteger(), smallInteger(), 0, smallInteger(), 0});
        };
        const bool goesByLines = flag();
        for (int steps = below(24); steps >= 0; --steps) {
            switch (const int32_t state = drawing_.word(State);
                    goesByLines && state != 2 && state != 4 && state != 7 ? -1 : state) {
            case 0: call("InitializeProcessing"); break;
            case 1: call("NextGlobalEdgeEntry", {edge}); break;
            case 2: call("AddActiveEdgeEntry", {position()}); break;
            case 3: call("NextFillEntry", {request}); break;
            case 4: call("MergeFillFrom", {rampOf(4 * Width + 8), request}); break;
            case 5: call("DisplaySpanBuffer"); break;
            case 6: call("NextActiveEdgeEntry", {edge}); break;
            case 7: call("ChangedActiveEdgeEntry", {position()}); break;
            default: call("RenderScanline", {edge, request});
            }
        }
    }

    // Here the buffer, the span and the form each have a block of their own, so that stray reads show as
    // well.
    void renderCopy() {
        Words words = drawing_.buffer().elements<uint32_t>();
        Words span(1 + below(2 * Width));
        const Words bits = form_[0].elements<uint32_t>();
        b2d::Canvas canvas{span, {bits}, [](int32_t, int32_t, int32_t) {}};
        std::optional<b2d::WorkBuffer> buffer = b2d::bindWorkBuffer(words);
        if (!buffer || !b2d::verifyRenderable(*buffer)) return;
        buffer->header.spanSize = static_cast<int32_t>(span.size()) - 1;
        for (int line = 0; line < 4 * Height && !buffer->isStopped(); ++line)
            b2d::renderScanLine(*buffer, canvas);
    }

    FuzzedDataProvider& input_;
    Drawing drawing_;
    Handle form_;
    Words fills_{0};
};

}  // namespace
}  // namespace gorvel::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const gorvel::test::Machine machine{gorvel::test::Drawing::Module};
    FuzzedDataProvider input{data, size};
    gorvel::test::Session{input}.run();
    return 0;
}
