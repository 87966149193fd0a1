// Edges, clipping, and the ways to drive the state machine.
#include <gmock/gmock.h>

#include <random>

#include "drawing.h"
#include "tests/support/module_test.h"
#include "tests/support/utilities/allocation_limit.h"

namespace gorvel::test {
namespace {

// Trades the buffer for one that has no word to spare.
void shrinkToFit(Drawing& drawing) {
    // The header and the records are kept and nothing else, so this must come before rendering has
    // built any tables.
    const int32_t size = Objects + drawing.word(ObjectWords);
    // Both words must tell the new length before the copy is made, since the copy takes them
    // along. The stack is then empty, with its top at the very end.
    drawing.word(Size) = drawing.word(StackTop) = size;
    const Integers words = drawing.words(0, size);
    drawing.engine.set(EngineField::Buffer, Words(words.begin(), words.end()));
}

// Something like "..##." for each row.
std::vector<std::string> sketchOf(const Words& pixels, size_t width) {
    std::vector<std::string> rows(pixels.size() / width);
    // Colours are lost on purpose: a sketch shows where something was drawn, and a failed
    // comparison can be read as a picture.
    for (size_t i = 0; i < pixels.size(); ++i) rows[i / width] += pixels[i] == 0 ? '.' : '#';
    return rows;
}

GORVEL_MODULE_SUITE(Rendering, "B2DPlugin");

TEST_P(Rendering, EveryWayOfDrivingGivesTheSamePixelsAlsoInAGrowingMovingBuffer) {
    const std::function<Words(Drawing&)> ways[] = {
        [](Drawing& drawing) { return drawing.render("RenderImage"); },
        [](Drawing& drawing) { return drawing.render("RenderScanline"); }, &Drawing::renderStepwise};
    for (const int level : {1, 2, 4}) {
        // A collection at every allocation is slow, so that mode keeps to one level.
        if (collectsAtEveryAllocation() && level != 1) continue;
        Drawing roomy{48, 40, level};
        addMedley(roomy);
        const Words expected = roomy.render();
        // Makes sure that the expected pixels come from a run that was never interrupted for room.
        EXPECT_EQ(roomy.growths, 0);
        for (const auto& render : ways) {
            Drawing cramped{48, 40, level, collectsAtEveryAllocation() ? 1024U : 256U};
            addMedley(cramped);
            shrinkToFit(cramped);
            // Adding the shapes may have enlarged the buffer as well, and only the growing during
            // rendering is to be counted.
            cramped.growths = 0;
            cramped.collectsBetweenCalls = collectsAtEveryAllocation();
            EXPECT_EQ(render(cramped), expected) << "level " << level << ", way " << &render - ways;
            // A growth adds one word, so rendering was broken off and resumed at more than 40
            // points, each with a different amount of room.
            EXPECT_GT(cramped.growths, 40);
        }
    }
}

TEST_P(Rendering, ARunWhoseFillsFindNoMemoryFailsAndCanBeRepeated) {
    constexpr int Fills = 1000;
    Drawing drawing{Fills, 1};
    // Ample room for the records and for rendering, so that the buffer's size is not what makes
    // the call fail.
    drawing.grow(Fills * 80);
    for (int x = 0; x < Fills; ++x)
        drawing.addBox(x, 0, x + 1, 1,
                       drawing.insist("AddGradientFill", Words{Green}, pointOf(0, 0), pointOf(1, 0),
                                      pointOf(0, 1), false));
    // An object that cannot serve as either export, for a first failure that has nothing to do
    // with memory.
    const Handle edgeExport = Machine::make(zeroWords(0));
    EXPECT_TRUE(drawing.call("RenderImage", edgeExport, edgeExport).failed());
    // The limit is 3999 bytes, one less than a list with one `int32_t` for each of the 1000 fills
    // takes.
    EXPECT_TRUE(failsForWantOfMemory(Fills * sizeof(int32_t) - 1, [&] {
        return drawing.call("RenderImage", drawing.edgeExport, drawing.fillExport);
    }));
    // The failed start left the state as it was before, which is why the same drawing can then be
    // rendered in full.
    EXPECT_EQ(drawing.word(State), 0);
    EXPECT_EQ(drawing.render(), Words(Fills, Green));
}

// Only when a whole row is rendered at once are the long runs of its sub-scan-lines summed beforehand: of
// solid colours, and of a form that the rows of pixels cross without turning.
TEST_P(Rendering, LongRunsAddUpAlikeHoweverTheyOverlap) {
    constexpr int Width = 3000;
    std::mt19937 random{11};
    const auto below = [&](int limit) { return static_cast<int>(random() % limit); };
    // The 120 words serve three shapes of form: 40 by 3 at 32 bits, 160 by 3 at 8 and 80 by 3 at
    // 16 are all 480 bytes.
    Words texels(120);
    // About a third of the words are zero, so the runs have transparent gaps in them.
    std::ranges::generate(texels, [&] { return below(3) == 0 ? 0 : random(); });
    Words palette(256);
    std::ranges::generate(palette, [&] { return 0xFF000000 | random(); });
    const struct {
        Literal form;  // none for colours alone
        Literal colorMap;
        bool isTiled;
        int slant;  // of the columns of the form
    } paints[] = {{nil, nil, true, 0},
                  {formOf(40, 3, 32, texels), nil, true, 0},
                  {formOf(160, 3, 8, texels), palette, false, 0},
                  {formOf(80, 3, 16, texels), nil, true, 0},
                  {formOf(40, 3, 32, texels), nil, true, 3}};
    for (const int level : {2, 4}) {
        for (const auto& [form, colorMap, isTiled, slant] : paints) {
            // Two pairs with equal contents: the first two keep their colours, the last two have a
            // colour transform. In each pair one is rendered whole and the other in smaller steps.
            Drawing drawings[4] = {
                {Width, 24, level}, {Width, 24, level}, {Width, 24, level}, {Width, 24, level}};
            const bool hasForm = form != nil;
            std::vector<Literal> fills;
            for (Drawing& drawing : drawings) {
                if (&drawing >= &drawings[2])
                    drawing.call("SetColorTransform", std::vector<float>{0.5, 10, 1, 0, 1, -0.25, 1, 0});
                if (!hasForm) continue;
                drawing.engine.set(EngineField::Forms, arrayOf({form}));
                fills.push_back(drawing.insist("AddBitmapFill", form, colorMap, isTiled, pointOf(-7, 1),
                                               pointOf(30, 0), pointOf(-slant, 2), 1));
            }
            for (int i = 0; i < 24; ++i) {
                // The shapes start 125 pixels apart and are 150 wide, so neighbours overlap by 25
                // at the top.
                const int x = i * Width / 24;
                // The first 16 have nearly upright sides, from -20 to 19 pixels off. The last
                // eight may lean by up to 1979, where the two sides cross and sweep over much of
                // the row.
                const int lean = below(i < 16 ? 40 : 2000) - 20;
                const Integers points{x, 0, x + 150, 0, x + 150 - lean, 12, x + lean, 12, x, 0};
                const uint32_t color = 0xFF000000 | below(1 << 24);
                // The random numbers are drawn outside this loop, so the four drawings get the
                // same shape.
                for (size_t k = 0; k < 4; ++k)
                    drawings[k].insist("AddPolygon", points, 5,
                                       !hasForm || i % 3 == 0 ? Literal{color} : fills[k], 0, 0);
            }
            // Below them, one shape alone widens and narrows on both sides.
            const Integers diamond{1500, 12, 2900, 18, 1500, 24, 100, 18, 1500, 12};
            for (size_t k = 0; k < 4; ++k)
                drawings[k].insist("AddPolygon", diamond, 5, hasForm ? fills[k] : Literal{Red}, 0, 0);
            // Sums made beforehand for a whole row must equal those made one sub-scan-line at a
            // time, to the last bit.
            EXPECT_EQ(drawings[1].render("RenderScanline"), drawings[0].render()) << level;
            // The same holds for the transformed pair, here against the finest steps.
            EXPECT_EQ(drawings[3].renderStepwise(), drawings[2].render()) << level;
        }
    }
}

// Rows of many widths, in all kinds of fill, and each is seen in the span buffer after it was shown.
TEST_P(Rendering, TheSpanBufferHoldsTheRowJustShownAndNothingOlder) {
    constexpr int Width = 120;
    constexpr int Height = 30;
    std::mt19937 random{5};
    // From 20 before the picture to 19 beyond it, so shapes are cut at all sides.
    const auto anywhere = [&](int side) { return static_cast<int>(random() % (side + 40)) - 20; };
    for (const int level : {1, 2, 4}) {
        Drawing drawing{Width, Height, level};
        // One texel is transparent, so a row may show gaps inside a bitmap fill too.
        const Literal form = formOf(2, 2, 32, Words{Red, Green, Blue, 0});
        drawing.engine.set(EngineField::Forms, arrayOf({form}));
        const Literal fills[] = {
            Red,
            drawing.insist("AddGradientFill", rampOf(16), pointOf(30, 0), pointOf(40, 9), pointOf(0, 9),
                           false),
            drawing.insist("AddGradientFill", rampOf(9), pointOf(60, 15), pointOf(12, 0), pointOf(0, 9),
                           true),
            drawing.insist("AddBitmapFill", form, nil, true, pointOf(0, 0), pointOf(6, 2), pointOf(-2, 6), 1),
        };
        // Each of the four fills is used by three triangles.
        for (int i = 0; i < 12; ++i) {
            Integers points;
            for (int k = 0; k < 6; ++k) points.push_back(anywhere(k % 2 == 0 ? Width : Height));
            drawing.insist("AddPolygon", points, 3, fills[i % 4], 0, 0);
        }
        int rowsSeen = 0;
        while (!drawing.call("FinishedProcessing").boolean()) {
            drawing.insist("RenderScanline", drawing.edgeExport, drawing.fillExport);
            const bool isFinished = drawing.call("FinishedProcessing").boolean();
            // While rendering goes on, `CurrentY` has already moved past the last sub-scan-line,
            // but not once it has finished, so one less is taken off then. At level 4 a value of 8
            // gives 4, which is row 1.
            const int firstSubLine = drawing.word(CurrentY) - (isFinished ? level - 1 : level);
            const int y = firstSubLine / level;
            // In the middle of a row nothing has been shown yet: at level 4 a `CurrentY` of 6
            // gives 2, which starts no row. Rows below the picture have nothing to be compared
            // with.
            if (firstSubLine % level != 0 || y >= Height) continue;
            Words span = drawing.engine[EngineField::Span].elements<uint32_t>();
            // The span has one word more than the picture is wide.
            span.pop_back();
            ASSERT_EQ(span, drawing.row(y)) << "level " << level << ", row " << y;
            ++rowsSeen;
        }
        // The checks above skip freely, so make sure that enough rows went through them.
        EXPECT_GT(rowsSeen, Height / 2);
    }
}

// Whole rows are rendered with the span buffer's clearing and adding put off where no one sees it.
TEST_P(Rendering, AFormDrawnFromTheSpanBufferSeesAllThatItHolds) {
    constexpr int Width = 300;
    for (const int level : {1, 4}) {
        const auto render = [&](const std::function<Words(Drawing&)>& way) {
            Drawing drawing{Width, 3, level};
            const Handle span = drawing.engine[EngineField::Span];
            // The form's bits are the span buffer itself, not a copy, so the sampler reads
            // whatever the engine has there at that moment.
            const Literal form = formOf(Width + 1, 1, 32, span);
            drawing.engine.set(EngineField::Forms, arrayOf({form}));
            // With the origin at -100, pixel x reads word x + 100 of the span.
            const Handle sampler = drawing.insist("AddBitmapFill", form, nil, true, pointOf(-100, 0),
                                                  pointOf(Width + 1, 0), pointOf(0, 1), 1);
            // Leaves red in words 100 to 299 on row 0. These are the words that the sampler looks
            // at on the next row, before anything new is drawn there.
            drawing.addBox(100, 0, 300, 1, Red);
            drawing.addBox(0, 1, 100, 3, sampler);
            drawing.addBox(100, 2, 300, 3, Green);
            return way(drawing);
        };
        const Words whole = render([](Drawing& drawing) { return drawing.render(); });
        EXPECT_EQ(render(&Drawing::renderStepwise), whole) << level;
        // In row 1 the sampler must find the words cleared. If clearing were put off too long, the
        // red of row 0 would appear here.
        EXPECT_EQ(Words(whole.begin() + Width, whole.begin() + Width + 100), Words(100, 0)) << level;
    }
}

TEST_P(Rendering, AWideEdgeWithoutRoomIsNotSkipped) {
    // In their caps, these bands have no area fills to ask for room.
    const auto addBands = [](Drawing& drawing) {
        // Two widths of border, 6 and 7, and eight colours that fall by one, so that each band
        // differs from the others and a skipped one can change the picture.
        for (uint32_t i = 0; i < 8; ++i)
            drawing.insist("AddPolygon", Integers{8, 4, 8, 5}, 2, 0, 6 + i / 4, Red + 8 - i);
    };
    Drawing roomy{16, 10};
    addBands(roomy);
    Drawing cramped{16, 10};
    addBands(cramped);
    shrinkToFit(cramped);
    // The cramped buffer lacks room for each new edge. A band that was dropped instead of tried
    // again would be missing from its rows.
    EXPECT_EQ(cramped.render(), roomy.render());
}

TEST_P(Rendering, AWideLineIsTheTrackOfASquarePen) {
    Drawing drawing{18, 8};
    drawing.insist("AddPolygon", Integers{2, 2, 6, 6}, 2, 0, 2, Red);
    // Drawn from right to left, which makes no difference. The pen is two pixels square and
    // centred on the line, so it covers x = 9 to 16 and rows 1 and 2.
    drawing.insist("AddPolygon", Integers{16, 2, 10, 2}, 2, 0, 2, Red);
    EXPECT_THAT(sketchOf(drawing.render(), 18), testing::ElementsAre("..................",  //
                                                                     ".###.....########.",  //
                                                                     ".####....########.",  //
                                                                     "..####............",  //
                                                                     "...####...........",  //
                                                                     "....###...........",  //
                                                                     ".....##...........",  //
                                                                     ".................."));
}

TEST_P(Rendering, ClippingChangesNoPixelThatItLeaves) {
    constexpr int Side = 40;
    std::mt19937 random{7};
    const auto anywhere = [&] { return static_cast<int>(random() % (2 * Side)) - Side / 2; };
    for (int round = 0; round < (collectsAtEveryAllocation() ? 4 : 200); ++round) {
        // The same 12 numbers are six corners for the polygon and two curves of three points for
        // the shape.
        Integers points(12);
        std::ranges::generate(points, anywhere);
        const auto width = random() % 12;
        const int top = static_cast<int>(random() % Side);
        // Only the clip rectangle differs between two calls. The shapes of a round are the same.
        const auto render = [&](int clipTop, int clipRight) {
            Drawing drawing{Side, Side};
            drawing.call("SetClipRect", rectangleOf(0, clipTop, clipRight, Side));
            drawing.insist("AddPolygon", points, 6, Red, width, Blue);
            drawing.insist("AddBezierShape", points, 2, Green, 0, 0);
            return drawing.render();
        };
        // The reference is clipped as far up as a rectangle can reach. The loop then blanks what
        // the narrower rectangle would have cut off.
        Words expected = render(MinSmallInteger, Side);
        for (int i = 0; i < Side * Side; ++i)
            if (i / Side < top || i % Side >= 30) expected[i] = 0;
        // Sketches are compared before colours, as a difference in shape is easier to read from
        // them.
        ASSERT_EQ(sketchOf(render(top, 30), Side), sketchOf(expected, Side)) << "round " << round;
        ASSERT_EQ(render(top, 30), expected) << "round " << round;
    }
}

TEST_P(Rendering, ACurveThatOnlyBulgesIntoTheClipRectangleIsDrawn) {
    Drawing drawing{10, 10};
    // Both ends of the first curve are at x = 12, beyond the clip rectangle's 10. At its middle it
    // reaches x = 12/4 - 4/2 + 12/4 = 4 at y = 5. The second curve is the straight way back.
    drawing.insist("AddBezierShape", Integers{12, 0, -4, 5, 12, 10, 12, 10, 12, 10, 12, 0}, 2, Red, 0, 0);
    drawing.render();
    // Pixel 7 lies between the bulge at 4 and the clip edge at 10.
    EXPECT_EQ(drawing.row(5)[7], Red);
}

TEST_P(Rendering, EdgesAndClipRectanglesMayReachVeryFar) {
    Drawing drawing{4, 2, 1};
    constexpr int Far = MaxSmallInteger;
    // Only the left side is in the picture. Its border is two wide around x = 1, so pixels 0 and 1
    // are blue and the rest is red.
    drawing.insist("AddPolygon", Integers{1, -Far, 1, 5, Far, 5, Far, -Far}, 4, Red, 2, Blue);
    EXPECT_EQ(drawing.render(), (Words{Blue, Blue, Red, Red, Blue, Blue, Red, Red}));

    Drawing unclipped{2, 1, 4};
    // At level 4 coordinates are multiplied by 4, so a rectangle this large must not overflow when
    // it is scaled.
    unclipped.call("SetClipRect", rectangleOf(-Far, -Far, Far, Far));
    unclipped.addBox(0, 0, 1, 1, 0xF0F00000);
    EXPECT_EQ(unclipped.render(), (Words{0xF0F00000, 0}));
}

TEST_P(Rendering, ARowIsShownAfterItsLastSubScanLine) {
    Drawing drawing{1, 1, 4};
    // Each byte of the colour is a multiple of 16, so its 16 sub-pixels add up to it without loss.
    drawing.addBox(0, 0, 1, 1, 0xF0F00000);
    for (int line = 1; line <= 4; ++line) {
        EXPECT_EQ(drawing.call("RenderScanline", drawing.edgeExport, drawing.fillExport), 0);
        // Four calls make one row at level 4, and until the fourth the target must stay untouched.
        EXPECT_EQ(drawing.pixels(), Words{line == 4 ? 0xF0F00000 : 0});
    }
    Drawing empty{4, 6, 2};
    empty.render();
    // Six rows at level 2 are 12 sub-scan-lines. An empty drawing must still run through them and
    // come to an end.
    EXPECT_EQ(empty.word(CurrentY), 13);
}

TEST_P(Rendering, TheImageIsAskedForItsOwnEdgesAndFills) {
    Drawing drawing{6, 3};
    const Handle& edge = drawing.edgeExport;
    const Handle& fill = drawing.fillExport;
    const Handle external = drawing.insist("RegisterExternalFill", 70);
    // The edge starts two lines above the picture, at depth 3.
    drawing.insist("RegisterExternalEdge", 60, 9, -2, 3, external, 0);
    // The same depth as the external edge, so that the line can close the fill which that edge
    // opens.
    drawing.call("SetDepth", 3);
    drawing.insist("AddLine", pointOf(4, 0), pointOf(4, 2), external, 0);
    const auto render = [&] { return drawing.call("RenderImage", edge, fill); };

    // Five fields are one too few. The call fails, and the next one still reports the new edge.
    EXPECT_EQ(drawing.call("RenderImage", arrayOf(Literals(5)), fill), failure);
    EXPECT_EQ(render(), NewEdge);
    // The y is 0 and not -2: the image is asked about the line where the edge enters the picture.
    EXPECT_EQ(edge, arrayOf({60, 9, 0, 3, 0, nil}));
    // The answer puts the edge at x = 1 with 5 lines to go. The index is nil, so the module must
    // remember which edge it asked about.
    drawing.call("AddActiveEdgeEntry", arrayOf({nil, 1, 0, 3, 5, nil}));

    EXPECT_EQ(render(), ExternalFill);
    EXPECT_EQ(fill, arrayOf({70, 1, 4, 0, nil, nil}));
    // Two colours for the three pixels from 1 to 4 are refused, and so are ends that differ from
    // those asked for. Neither refusal uses up the question, for the right answer is then merged.
    EXPECT_EQ(drawing.call("MergeFillFrom", Words{Red, Green}, fill), failure);
    EXPECT_EQ(drawing.call("MergeFillFrom", Words(3), arrayOf({70, 1, 3, 0, nil, nil})), failure);
    drawing.call("MergeFillFrom", Words{Red, Green, Blue}, fill);

    EXPECT_EQ(render(), SteppedEdge);
    // One line later, 4 of the 5 lines are left.
    EXPECT_EQ(edge, arrayOf({60, 1, 1, 3, 4, nil}));
    EXPECT_EQ(drawing.row(0), (Words{0, Red, Green, Blue, 0, 0}));
    // With no lines left the edge is taken out, which leaves the line at x = 4 as the only edge of
    // the fill.
    drawing.call("ChangedActiveEdgeEntry", arrayOf({nil, 1, 1, 3, 0, nil}));

    EXPECT_EQ(render(), ExternalFill) << "the edge has ended, so the fill is open from the line on";
    // Now that line opens the fill, which reaches to the right end of the picture.
    EXPECT_EQ(fill, arrayOf({70, 4, 6, 1, nil, nil}));
}

TEST_P(Rendering, AStepWithAShortExportObjectDoesNotAdvance) {
    Drawing drawing{6, 3};
    drawing.insist("RegisterExternalEdge", 60, 0, 0, 0, Red, 0);
    drawing.insist("InitializeProcessing");
    // Keeps the whole buffer, state and tables included, so that any advance would show in the
    // comparison.
    const Literal before = drawing.buffer().literal();
    EXPECT_EQ(drawing.call("NextGlobalEdgeEntry", arrayOf(Literals(5))), failure);
    EXPECT_EQ(drawing.buffer(), before);
}

TEST_P(Rendering, EdgesArriveInOrderOfTheirStarts) {
    Drawing drawing{8, 8};
    std::mt19937 random{3};
    std::vector<std::pair<int, int>> starts;
    for (int i = 0; i < 100; ++i) {
        // The y comes first in the pair, so that sorting pairs orders by y and then by x, as the
        // global table must.
        starts.emplace_back(random() % 6, random() % 8);
        drawing.insist("RegisterExternalEdge", i, starts[i].second, starts[i].first, 0, Red, 0);
    }
    drawing.insist("InitializeProcessing");
    // The table lies right behind the records. An entry is an edge's place counted from `Objects`,
    // and word 2 of an external edge holds the index it was registered with.
    std::vector<std::pair<int, int>> arrivals;
    for (const int32_t index : drawing.words(Objects + drawing.word(ObjectWords), drawing.word(GlobalCount)))
        arrivals.push_back(starts[drawing.word(Objects + index + 2)]);
    // Sorting has to wait until the table has been read, since `starts` is looked up by index.
    // Edges with equal starts may come in either order, as their pairs are equal.
    std::ranges::sort(starts);
    EXPECT_EQ(arrivals, starts);
}

TEST_P(Rendering, ABufferCanBeUsedAgainAfterADrawingWasGivenUpInMidLine) {
    Drawing drawing{4, 1};
    // An external fill makes rendering stop in the middle of the line, with edges active and a
    // question open.
    drawing.addBox(0, 0, 4, 1, drawing.insist("RegisterExternalFill", 1));
    EXPECT_EQ(drawing.call("RenderImage", drawing.edgeExport, drawing.fillExport), ExternalFill);
    drawing.call("AbortProcessing");
    // The same object is made a new work buffer, which drops the records and the open question.
    // The clip rectangle is then given anew.
    drawing.call("InitializeBuffer", drawing.buffer());
    drawing.call("SetClipRect", rectangleOf(0, 0, 4, 1));
    drawing.addBox(0, 0, 2, 1, Red);
    // Pixels 2 and 3 stay empty, so nothing of the box that was given up has survived.
    EXPECT_EQ(drawing.render(), (Words{Red, Red, 0, 0}));
}

}  // namespace
}  // namespace gorvel::test
