// A work buffer that the image has damaged, and objects that it has exchanged.
#include "drawing.h"
#include "tests/support/module_test.h"

namespace gorvel::test {
namespace {

// The buffer words at which the records and tables of `Damaged::drawing` lie.
constexpr int Gradient = Objects + 4;
// These positions follow from the order and sizes of what `drawing` adds: the gradient is at word
// 132, the bitmap at 148, the lines at 166, 182, 198 and 214, the global table at 230. Another
// order, ramp size or number of lines there moves them.
constexpr int Bitmap = Gradient + 16;
constexpr int FirstLine = Bitmap + 18;
constexpr int GlobalTable = FirstLine + 4 * 16;
// The global table has one entry for each of the four lines, and the active table follows it.
constexpr int ActiveTable = GlobalTable + 4;

// Entries that look like an external fill's record.
const Words DeceptiveRamp{0x100, 4, 0, 0};

// One word of the buffer to overwrite. `what` names the case when an expectation fails.
struct Damage {
    const char* what;
    int word;
    int32_t value;
};

struct Damaged : ModuleTest {
    Damaged() : ModuleTest("B2DPlugin") {}

    // A gradient and a bitmap side by side, and one edge that starts later.
    static Drawing drawing() {
        Drawing drawing{8, 8, 1, 512};
        const Literal form = formOf(1, 1, 32);
        drawing.engine.set(EngineField::Forms, arrayOf({form}));
        // The answer is the record's place counted from `Objects`, so 4 here. The record takes 16
        // words, of which the last four are the ramp.
        const Handle gradient = drawing.insist("AddGradientFill", DeceptiveRamp, pointOf(0, 0), pointOf(4, 0),
                                               pointOf(0, 4), false);
        const Handle bitmap =
            drawing.insist("AddBitmapFill", form, nil, true, pointOf(0, 0), pointOf(4, 0), pointOf(0, 4), 1);
        drawing.insist("AddLine", pointOf(1, 0), pointOf(1, 8), gradient, 0);
        // This line closes the gradient and opens the bitmap, so pixels 1 and 2 show the one, 3
        // and 4 the other.
        drawing.insist("AddLine", pointOf(3, 0), pointOf(3, 8), gradient, bitmap);
        drawing.insist("AddLine", pointOf(5, 0), pointOf(5, 8), bitmap, 0);
        // On the first scan line this edge is still waiting in the global table, so a case that
        // damages its entry there finds it in use later.
        drawing.insist("AddLine", pointOf(7, 4), pointOf(7, 8), Red, 0);
        return drawing;
    }

    // Each case gets a fresh drawing, so that damage does not add up. With `linesBefore` at 0 the
    // damage is met when rendering starts, with 1 it is met in a rendering that has its tables
    // built and edges active.
    static void expectRenderingToFail(std::span<const Damage> cases, int linesBefore) {
        for (const auto& [what, word, value] : cases) {
            const Drawing victim = drawing();
            for (int i = 0; i < linesBefore; ++i)
                ASSERT_EQ(victim.call("RenderScanline", victim.edgeExport, victim.fillExport), 0);
            victim.word(word) = value;
            EXPECT_EQ(victim.call("RenderImage", victim.edgeExport, victim.fillExport), failure) << what;
        }
    }
};
GORVEL_RUN_BOTH_WAYS(Damaged);

// The limits are missed by one where possible: the buffer has 512 words, so 513 is too many, and
// 127 is one less than `Objects`.
TEST_P(Damaged, HeaderWordsFailEveryUse) {
    const Damage cases[] = {
        {"magic", 0, 0},
        {"size", Size, 513},
        {"start of the records", 8, 127},
        {"negative record words", ObjectWords, -4},
        {"too many record words", ObjectWords, INT32_MAX},
        {"stack beyond the end", StackTop, 513},
        {"stack in the header", StackTop, -1},
        {"negative global count", GlobalCount, -1},
        {"too many active edges", ActiveCount, INT32_MAX},
        {"global scan index", GlobalScan, -1},
        {"active scan index", ActiveScan, 99},
    };
    expectRenderingToFail(cases, 1);
    // The same damage must also be noticed before any rendering, by a call that adds a record and
    // by one that copies. The 600 words are room enough for the copy, so their number is no cause
    // to fail.
    for (const auto& [what, word, value] : cases) {
        const Drawing victim = drawing();
        victim.word(word) = value;
        EXPECT_EQ(victim.call("AddLine", pointOf(0, 0), pointOf(1, 1), Red, 0), failure) << what;
        EXPECT_EQ(victim.call("CopyBuffer", victim.buffer(), zeroWords(600)), failure) << what;
    }
}

// In a record, word 0 tells the kind and word 1 the length. A line has its two fills in words 8
// and 9.
TEST_P(Damaged, RecordsFailTheStartOfRendering) {
    const Damage cases[] = {
        {"no length", Gradient + 1, 0},
        {"length beyond the records", FirstLine + 1, 1000},
        {"a line too short for its kind", FirstLine, 7},
        {"no kind of edge", FirstLine, 9},
        {"fill within a record", FirstLine + 8, Gradient + 12 - Objects},
        {"fill that is an edge", FirstLine + 9, FirstLine - Objects},
    };
    expectRenderingToFail(cases, 0);
}

// One scan line is rendered first, so these words have already been accepted once. They must be
// checked again when they are next used.
TEST_P(Damaged, RecordsAndTablesFailTheRenderingUnderWay) {
    const Damage cases[] = {
        {"state", State, 9},
        {"anti-aliasing shift", 49, 20},
        {"current line", CurrentY, INT32_MIN},
        {"global entry", GlobalTable + 3, 100000},
        {"active entry", ActiveTable, -50},
        {"active entry that is a fill", ActiveTable, Gradient - Objects},
        {"fill beyond the records", FirstLine + 8, 0xFFFFFF},
        {"ramp size", Gradient + 10, 5},
        {"bitmap width", Bitmap + 10, 2},
        {"bitmap depth", Bitmap + 12, 0},
        {"colour map size", Bitmap + 15, -1},
    };
    expectRenderingToFail(cases, 1);
}

// The values tried are the ramp inside the gradient, the gradient's second word, an edge, and the
// first word after the records.
TEST_P(Damaged, AFillValueMustBeTheStartOfAFillRecord) {
    const Drawing victim = drawing();
    for (const int word : {Gradient + 12, Gradient + 1, FirstLine, GlobalTable})
        EXPECT_EQ(victim.call("AddLine", pointOf(0, 0), pointOf(1, 1), word - Objects, 0), failure) << word;
    EXPECT_EQ(victim.call("AddPolygon", arrayOf({pointOf(0, 0), pointOf(nil, 1)}), 2, Red, 0, 0), failure);
    // The refused calls left no record behind, not even the polygon whose first point was good:
    // the records still take 102 words.
    EXPECT_EQ(victim.word(ObjectWords), GlobalTable - Objects);
}

TEST_P(Damaged, NotesOfWhatWasExportedFailTheAnswer) {
    const Literal position = arrayOf({0, 1, 1, 1, 1, 0});
    for (const int32_t edge : {-1, 100000, FirstLine - Objects}) {
        const Drawing victim = drawing();
        victim.call("RenderScanline", victim.edgeExport, victim.fillExport);
        // Word 65 notes the edge that was last exported. The state is set by hand to suit each
        // call, so that the note is what is left to object to.
        victim.word(65) = edge;
        victim.word(State) = 2;
        EXPECT_EQ(victim.call("AddActiveEdgeEntry", position), failure) << edge;
        victim.word(State) = 7, victim.word(ActiveScan) = 0;
        EXPECT_EQ(victim.call("ChangedActiveEdgeEntry", position), failure) << edge;
    }
    // In turn: no such fill, a left end below 0, ends in the wrong order, and a right end beyond
    // the width of 8. The answer repeats the same ends, so it does not contradict the damaged
    // note.
    for (const auto& [fill, left, right] : {std::tuple{100000, 0, 2}, {0, -1, 2}, {0, 3, 2}, {0, 0, 9}}) {
        const Drawing victim = drawing();
        victim.call("InitializeProcessing");
        victim.word(State) = 4, victim.word(66) = fill, victim.word(67) = left, victim.word(68) = right;
        EXPECT_EQ(victim.call("MergeFillFrom", zeroWords(20), arrayOf({0, left, right, 0, 0, 0})), failure)
            << left << ' ' << right;
    }
}

TEST_P(Damaged, EngineFieldsAreReadAnewByEachStep) {
    Drawing victim = drawing();
    victim.insist("InitializeProcessing");
    victim.insist("NextGlobalEdgeEntry", victim.edgeExport);
    // Puts a wrong object into one field, expects the step to fail, and puts the former one back,
    // so that the next check starts from a working engine.
    const auto expectRefusal = [&](EngineField field, const Literal& wrong, const char* name,
                                   const auto&... arguments) {
        const Handle sound = victim.engine[field];
        victim.engine.set(field, wrong);
        EXPECT_EQ(victim.call(name, arguments...), failure) << name;
        victim.engine.set(field, sound);
    };
    // 36 bytes are as long as the nine words of the proper span buffer, so what is wrong is the
    // kind of object and not its size.
    expectRefusal(EngineField::Span, zeroBytes(36), "NextFillEntry", victim.fillExport);
    expectRefusal(EngineField::Span, victim.buffer(), "NextFillEntry", victim.fillExport);
    expectRefusal(EngineField::Forms, arrayOf({formOf(2, 2, 32, zeroWords(1))}), "NextFillEntry",
                  victim.fillExport);

    // A span buffer narrower than the picture is accepted, and the step keeps within it. Pixel 1
    // gets ramp entry 1, while the first word, left of the gradient, and the last keep their red.
    const Handle narrow = make(Words(3, Red));
    victim.engine.set(EngineField::Span, narrow);
    victim.insist("NextFillEntry", victim.fillExport);
    EXPECT_EQ(narrow, (Words{Red, DeceptiveRamp[1], Red}));
    expectRefusal(EngineField::Blit, nil, "DisplaySpanBuffer");
}

TEST_P(Damaged, ABlitIntoTheWorkBufferItselfFails) {
    const Drawing victim = drawing();
    // 8 by 64 pixels of 32 bits are exactly the 512 words of the buffer, so the form itself is
    // well made.
    victim.engine[EngineField::Blit].set(0, formOf(8, 64, 32, victim.buffer()));
    EXPECT_EQ(victim.call("RenderImage", victim.edgeExport, victim.fillExport), failure);
}

}  // namespace
}  // namespace gorvel::test
