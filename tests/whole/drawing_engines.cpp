// The 2D engine, caught in each of its states.
#include "tests/plugins/B2DPlugin/drawing.h"
#include "tests/whole/setting.h"

namespace gorvel::test {

// Drives one engine through its stages and copies it out after each step, so that a sweep can
// begin in the middle of the work. Each step needs the one before it.
Literals drawingEngines() {
    constexpr size_t BufferWords = 1024;
    Drawing drawing{48, 40, 1, BufferWords};
    addMedley(drawing);
    drawing.grow(BufferWords / 2);
    Literals objects{drawing.engine.literal(), drawing.buffer().literal(), zeroWords(3 * BufferWords),
                     "BitBltPlugin",           arrayOf(Literals(6, 1)),    rampOf(64),
                     Integers(12, 20)};
    // Two segments, and for each list one run that covers both.
    const Words run{2 << 16 | 1};
    // Six points make two segments of three. A run has its length in the high half and its value
    // in the low one: 2 << 16 | 1 gives both segments the value 1.
    objects.push_back(wholeCall({objects.front(), Integers{0, 0, 9, 0, 9, 9, 9, 9, 0, 9, 0, 0}, 2, run,
                                 Words{2 << 16}, run, run, Words{Red}}));
    const auto keepAfter = [&](const std::string& step, const auto&... arguments) {
        drawing.insist(step, arguments...);
        objects.push_back(drawing.engine.literal());
    };
    keepAfter("InitializeProcessing");
    keepAfter("NextGlobalEdgeEntry", drawing.edgeExport);
    keepAfter("NextFillEntry", drawing.fillExport);
    keepAfter("DisplaySpanBuffer");
    // No copy is taken here: render goes on from this point, and the callbacks take the copies.
    drawing.insist("NextActiveEdgeEntry", drawing.edgeExport);

    // In the remaining states it waits for the image.
    std::map<int32_t, Literals> waiting;
    // Only the first visit to a state is kept.
    const auto keepWaiting = [&](int64_t answer, auto...) {
        if (!waiting.contains(drawing.word(State)))
            waiting[drawing.word(State)] = {drawing.engine.literal(), drawing.fillExport.literal()};
        return static_cast<uint32_t>(answer * 40);
    };
    drawing.externalX = keepWaiting;
    drawing.externalColor = keepWaiting;
    drawing.render();
    // The map is sorted by state, so the copies keep the same order from run to run, as
    // Setting::prepare must.
    for (const auto& [state, pair] : waiting) objects.insert(objects.end(), pair.begin(), pair.end());
    return objects;
}

}  // namespace gorvel::test
