// The fields of the image's streams and trees, as far as this module uses them.
#pragma once

namespace gorvel::zip {

enum class WindowField {
    Window,
    DataEnd,
    HashHeads = 4,
    HashChain,
    Hash,
    Position,
    Literals = 9,
    Distances,
    LiteralFrequencies,
    DistanceFrequencies,
    EntryCount,
    MatchCount,
};

enum class WriterField { Output, Position, BitBuffer = 4, BitCount };

// The streams over a block's literals and distances.
enum class StreamField { Collection, Position, ReadLimit };

enum class TreeField { BitLengths, Codes };

enum class ReaderField {
    Output,
    ReadLimit = 2,
    Flags,
    BitBuffer,
    BitCount,
    Source,
    SourcePosition,
    SourceLimit,
};

}  // namespace gorvel::zip
