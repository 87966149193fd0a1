// Transfers to and from Forms whose pixels are on a registered surface.
#include <gmock/gmock.h>

#include "gorvel/function_table.h"
#include "random_blits.h"
#include "test_surface.h"
#include "tests/support/module_test.h"
#include "tests/support/test_host.h"

namespace gorvel::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

GORVEL_MODULE_SUITE(BitBltSurfaces, "BitBltPlugin");

constexpr int BeDisplay = 102;

Picture plain(uint32_t color) { return {64, 64, 32, Words(64 * 64, color)}; }

// Source and destination start at different places, so that the regions in the surfaces' records
// can be told apart.
Handle smallCopy(const Literal& destination, const Literal& source, int rule = 3) {
    const Handle bitBlt = makeBitBlt(destination, source, rule,
                                     {{field::X, 10},
                                      {field::Y, 10},
                                      {field::SourceX, 30},
                                      {field::SourceY, 5},
                                      {field::Width, 20},
                                      {field::Height, 20}});
    // Gives the object corners, all at the source's first pixel, so that it also serves for a
    // warp.
    for (size_t index = fieldNumber(field::TopLeft); index < fieldNumber(field::WarpCount); ++index)
        bitBlt.set(index, 0);
    return bitBlt;
}

TEST_P(BitBltSurfaces, GiveTheSamePixelsAsFormsAndAreLeftUnlocked) {
    RandomBlits random{2};
    // The loop is cut short where every allocation collects garbage, which is slow.
    for (int round = 0; round < (collectsAtEveryAllocation() ? 50 : 6000); ++round) {
        const bool warps = random.oneIn(4);
        const Blit blit = warps ? random.warp(random.rule()) : random.copy(random.rule());
        // A surface has only one shape.
        if (blit.from == From::SharedBits && blit.source.signedDepth != blit.destination.signedDepth)
            continue;
        const auto run = [&](const Handle& bitBlt) {
            const Handle answer = warps ? call("primitiveWarpBits", bitBlt, blit.smoothing,
                                               blit.sourceColors.empty() ? nil : blit.sourceColors)
                                        : call("primitiveCopyBits", bitBlt, blit.alpha);
            // The two runs have different receivers, so an answer of the receiver is turned into
            // nil. Other answers, such as a sum of differences, are compared as they are.
            return answer == bitBlt ? nil : answer.literal();
        };

        const Handle onForms = makeBitBlt(blit);
        const Handle onSurfaces = makeBitBlt(blit);
        TestSurface destination{blit.destination};
        TestSurface source{blit.from == From::OtherForm ? blit.source : Picture{}};
        // Without another Form as source, the destination is the sole place for a surface, so it
        // is used each time.
        const bool drawsOnSurface = blit.from != From::OtherForm || !random.oneIn(3);
        // Just the bits are replaced by the handle, so the Form stays the same object and keeps
        // its extent.
        if (drawsOnSurface) onSurfaces[field::Destination].set(0, destination.handle());
        if (blit.from == From::OtherForm && !random.oneIn(3)) onSurfaces.set(field::Source, source.form());
        if (blit.from == From::SharedBits) {
            // The shared source takes the destination's width here, as the one in the Blit may be
            // rounded up to whole words: 10 pixels at depth 8 would become 12. The surface knows
            // only the true width, and the results would differ.
            onForms.set(field::Source, formOf(blit.destination.width, blit.destination.height,
                                              blit.destination.signedDepth, onForms[field::Destination][0]));
            onSurfaces.set(field::Source, destination.form());
        }

        const Literal expected = run(onForms);
        // Two failures would also agree, so success is asked for first.
        ASSERT_NE(expected, failure);
        ASSERT_EQ(run(onSurfaces), expected) << describe(blit);
        ASSERT_EQ(drawsOnSurface ? destination.words() : drawnBy(onSurfaces), drawnBy(onForms))
            << describe(blit);
        // Each lock must have been matched by an unlock, on the source as well.
        ASSERT_EQ(destination.openLocks, 0);
        ASSERT_EQ(source.openLocks, 0);
    }
}

TEST_P(BitBltSurfaces, AreToldWhatWillBeTouchedAndWhatWasChanged) {
    TestSurface destination{plain(0)};
    TestSurface source{plain(1)};
    // Clears both records first. The destination's is answered, and the source's can be read until
    // the next call.
    const auto callsOf = [&](const char* primitive, const Handle& bitBlt) {
        destination.calls.clear();
        source.calls.clear();
        EXPECT_FALSE(call(primitive, bitBlt).failed());
        return destination.calls;
    };

    const Handle between = smallCopy(destination.form(), source.form());
    EXPECT_THAT(callsOf("primitiveCopyBits", between), ElementsAre("lock 10 10 20 20", "unlock 10 10 20 20"));
    // The source is unlocked with an empty region, as nothing in it changed. A warp may read
    // anywhere, so it locks all 64 by 64 pixels of its source.
    EXPECT_THAT(source.calls, ElementsAre("lock 30 5 20 20", "unlock 0 0 0 0"));
    EXPECT_THAT(callsOf("primitiveWarpBits", between), ElementsAre("lock 10 10 20 20", "unlock 10 10 20 20"));
    EXPECT_THAT(source.calls, ElementsAre("lock 0 0 64 64", "unlock 0 0 0 0"));

    const Handle within = smallCopy(destination.form(), destination.form());
    // One lock covers both areas: columns 10 to 50 and rows 5 to 30, which is 40 by 25 from (10,
    // 5). Only the destination's part is reported as changed.
    EXPECT_THAT(callsOf("primitiveCopyBits", within), ElementsAre("lock 10 5 40 25", "unlock 10 10 20 20"));
    EXPECT_THAT(callsOf("primitiveWarpBits", within), ElementsAre("lock 0 0 64 64", "unlock 10 10 20 20"));

    // Rule 32 reads the destination without changing it, so it is locked where it is read but
    // unlocked with an empty region.
    EXPECT_THAT(callsOf("primitiveCopyBits", smallCopy(destination.form(), nil, 32)),
                ElementsAre("lock 10 10 20 20", "unlock 0 0 0 0"));
    between.set(field::Width, 0);
    // With nothing to copy, the surface is not even locked.
    EXPECT_THAT(callsOf("primitiveCopyBits", between), IsEmpty());
}

TEST_P(BitBltSurfaces, ADisplayOnASurfaceIsShownOnceItIsUnlocked) {
    TestSurface screen{plain(0)};
    // Unlike the surface's own form, this one states the true extent and depth, as it is to be the
    // display.
    const Handle display = make(formOf(64, 64, 32, screen.handle()));
    callNumbered(BeDisplay, display);
    call("primitiveCopyBits", smallCopy(display, nil));
    EXPECT_THAT(screen.calls, ElementsAre("lock 10 10 20 20", "unlock 10 10 20 20", "show 10 10 20 20"));
}

TEST_P(BitBltSurfaces, ATroubledSurfaceFailsThePrimitiveWithNothingDrawnOrLocked) {
    // The depth 24 is not one of those supported, and INT32_MIN has no positive counterpart, so
    // taking its absolute value would overflow.
    const std::function<void(TestSurface&)> troubles[] = {
        [](TestSurface& surface) { surface.canBeLocked = false; },
        [](TestSurface& surface) { surface.hasFormat = false; },
        [](TestSurface& surface) { surface.reportedDepth = 24; },
        [](TestSurface& surface) { surface.reportedDepth = INT32_MIN; },
    };
    for (const auto& trouble : troubles) {
        // One side is troubled at a time. If the sound side was locked before the trouble was met,
        // it must be unlocked again, which the counts below check.
        for (const bool isSourceTroubled : {false, true}) {
            TestSurface destination{plain(0)};
            TestSurface source{plain(1)};
            trouble(isSourceTroubled ? source : destination);
            for (const char* primitive : {"primitiveCopyBits", "primitiveWarpBits"})
                EXPECT_EQ(call(primitive, smallCopy(destination.form(), source.form())), failure);
            EXPECT_EQ(destination.words(), plain(0).words);
            EXPECT_EQ(destination.openLocks, 0);
            EXPECT_EQ(source.openLocks, 0);
        }
    }
}

TEST_P(BitBltSurfaces, SurfacePluginIsLookedUpAgainAfterItHasBeenUnloaded) {
    // The bits are the handle 0, under which no surface is registered, so the copy fails. The
    // attempt has loaded the surface module, without which it could not be unloaded below.
    const Handle fill = smallCopy(formOf(1, 1, 32, 0), nil);
    EXPECT_EQ(call("primitiveCopyBits", fill), failure);
    ASSERT_TRUE(unloadModule(SurfaceModuleName));

    // A library of that name comes before the built-in module. This one lacks the functions.
    FakeLibrary& library = hostState.libraries.byPath[SurfaceModuleName];
    // Answering 1 lets the library be accepted as a module, so that the copy fails for want of the
    // surface functions.
    library.symbols["setInterpreter"] = FunctionRow{"", +[](const OperationsTable*) { return 1; }}.address;
    EXPECT_EQ(call("primitiveCopyBits", fill), failure);
    // Shows that the new library was really opened and is held once, not that the old addresses
    // were used again.
    EXPECT_EQ(library.references, 1);
}

}  // namespace
}  // namespace gorvel::test
