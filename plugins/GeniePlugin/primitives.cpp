// GeniePlugin: the comparison of two strokes, for recognising gestures.
#include <string>

#include "error_output.h"
#include "gorvel/module.h"
#include "stroke_distance.h"

namespace gorvel::genie {
namespace {

// Unpacks the arguments of the stroke comparison into spans, checks their types and sizes, and
// hands them to strokeDistance. The checks matter because that function indexes the spans without
// testing bounds. Most refusals print a numbered reason before the primitive fails.
constexpr const char* Description = "GeniePlugin v2.0 5 September 2002 (i)";
constexpr int32_t Version = 2000;

// The first four are pairs of arguments: mine, then the other stroke's.
enum Argument {
    Points = 0,
    Vectors = 2,
    SquaredLengths = 4,
    Angles = 6,
    MaxSizeAndReferenceFlag = 8,
    RowBase,
    RowInsertRemove,
    RowInsertRemoveCount,
    ArgumentCount,
};
// Added to one of the paired arguments to choose the stroke: Vectors + Other is argument 3.
enum Side { Mine, Other };

// The numbers appear in the printed message, running from 2 to 5 in this order.
enum class Fault { NotWords = 2, NotPointArray, WrongRowSize, IncompleteStroke };

void failBecause(Fault fault) {
    const std::string number = std::to_string(static_cast<int>(fault));
    printError(("\n" + std::string{Description} + ": failed " + number).c_str());
    fail();
}

Stroke readStroke(const Call& call, int side) {
    return {call[Points + side].words<Pair>(), call[Vectors + side].words<Pair>(),
            call[SquaredLengths + side].words(), call[Angles + side].words()};
}

bool hasPointArray(const Call& call, int side) {
    return vm->instanceOfNamed(call[Points + side].oop(), "PointArray") != 0;
}

void primStrokeDistance() {
    const Call call{ArgumentCount};
    const auto sizeAndFlag = static_cast<uint32_t>(call[MaxSizeAndReferenceFlag].smallInteger());
    if (failed()) return;

    const Stroke mine = readStroke(call, Mine);
    const Stroke other = readStroke(call, Other);
    const Row row{call[RowBase].words(), call[RowInsertRemove].words(), call[RowInsertRemoveCount].words()};
    // One test covers all the word arrays read above, so the message does not tell which of them
    // was wrong.
    if (failed()) return failBecause(Fault::NotWords);
    if (!hasPointArray(call, Mine) || !hasPointArray(call, Other)) return failBecause(Fault::NotPointArray);
    const size_t rowSize = row.costs.size();
    // The row needs a cell for each point, one more than there are segments: 4 segments need at
    // least 5 cells. The three arrays must also agree in size, as they are indexed together.
    if (row.runCosts.size() != rowSize || row.runCounts.size() != rowSize || rowSize <= other.segmentCount())
        return failBecause(Fault::WrongRowSize);
    if (!mine.isComplete() || !other.isComplete()) return failBecause(Fault::IncompleteStroke);
    if (!require(mine.segmentCount() > 0 && other.segmentCount() > 0)) return;

    // The lowest bit is the flag and the rest is the size: 65 means size 32 with the flag set.
    const Settings settings{.maxSize = sizeAndFlag >> 1, .isReference = (sizeAndFlag & 1) != 0};
    call.answer(Value::fromSmallInteger(strokeDistance(mine, other, row, settings)));
}

void primVersionNO() { Call{0}.answerInteger(Version); }

}  // namespace

// clang-format off
GORVEL_MODULE(GeniePlugin, Description,
    {"primSameClassAbsoluteStrokeDistanceMyPoints_otherPoints_myVectors_otherVectors_mySquaredLengths_"
     "otherSquaredLengths_myAngles_otherAngles_maxSizeAndReferenceFlag_rowBase_rowInsertRemove_"
     "rowInsertRemoveCount", primStrokeDistance},
    GORVEL_ROW(primVersionNO))
// clang-format on

}  // namespace gorvel::genie
