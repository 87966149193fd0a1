// The name of GeniePlugin's main primitive.
#pragma once

namespace gorvel::test {

constexpr const char* Distance =
    "primSameClassAbsoluteStrokeDistanceMyPoints_otherPoints_myVectors_otherVectors_mySquaredLengths_"
    "otherSquaredLengths_myAngles_otherAngles_maxSizeAndReferenceFlag_rowBase_rowInsertRemove_"
    "rowInsertRemoveCount";

}  // namespace gorvel::test
