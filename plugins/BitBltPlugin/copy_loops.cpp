#include "copy_loops.h"

#include <algorithm>
#include <array>
#include <span>

#include "blend.h"
#include "row_writer.h"
#include "store_words.h"

namespace gorvel::bitblt {
namespace {

// Source words that hold pixels of the Region. No others are ever read.
struct SourceWords {
    std::span<const uint32_t> words;
    int32_t origin;  // the place of the Region's first pixel, counted in pixels from words[0]

    uint32_t wordOrZero(int32_t index) const {
        return static_cast<size_t>(index) < words.size() ? words[index] : 0;
    }
};

SourceWords sourceWordsOf(const Raster& source, const Region& region, int32_t row) {
    const int32_t origin = source.placeInWord(region.sourceX);
    const auto count = static_cast<size_t>(source.wordOfColumn(origin + region.width - 1)) + 1;
    return {{source.row(region.sourceY + row) + source.wordOfColumn(region.sourceX), count}, origin};
}

// Within one Form, a pixel must be read before it is overwritten.
struct Directions {
    bool upward = false;
    bool leftward = false;
};

Directions checkCopyOverlap(const Transfer& transfer, const Region& region) {
    if (transfer.sourceKind != SourceKind::SameForm) return {};
    return {region.y > region.sourceY, region.y == region.sourceY && region.x > region.sourceX};
}

// Calls `action` with each row, counted from the Region's top, and each piece of it.
template <class Action>
void forEachPiece(const RowWriter& writer, const Region& region, Directions directions, Action action) {
    const auto rowAt = [&](int32_t i) { return directions.upward ? region.height - 1 - i : i; };
    const int32_t size = writer.wordsPerPiece();
    if (writer.wordsPerRow() <= size) {
        const Piece whole = writer.pieceAt(0, size);
        for (int32_t i = 0; i < region.height; ++i) action(rowAt(i), whole);
        return;
    }
    const int32_t lastStart = (writer.wordsPerRow() - 1) / size * size;
    for (int32_t i = 0; i < region.height; ++i)
        for (int32_t start = 0; start <= lastStart; start += size)
            action(rowAt(i), writer.pieceAt(directions.leftward ? lastStart - start : start, size));
}

// ---- Rule::Store on words that need no work, which is what fills, copies and scrolls come to

// No row may overlap its own source.
template <class SourceOfRow>
uint64_t storeRows(const Transfer& transfer, const Region region, SourceOfRow sourceOfRow) {
    const RowWriter writer{transfer, region, RowWriter::Input::Words};
    const Piece piece = writer.pieceAt(0, writer.wordsPerRow());
    const int32_t first = piece.firstMask != AllOnes ? 1 : 0;
    const int32_t end = piece.lastMask != AllOnes ? piece.wordCount - 1 : piece.wordCount;
    const bool upward = checkCopyOverlap(transfer, region).upward;
    for (int32_t i = 0; i < region.height; ++i) {
        const int32_t row = upward ? region.height - 1 - i : i;
        const auto source = sourceOfRow(row);
        uint32_t* words = writer.destinationOf(region.y + row, piece);
        if (first != 0) words[0] ^= (words[0] ^ source.wordAt(0)) & piece.firstMask;
        storeWords(words, first, end, source);
        if (end != piece.wordCount) words[end] ^= (words[end] ^ source.wordAt(end)) & piece.lastMask;
    }
    return 0;
}

// ---- Without a source

uint64_t fillWordsNoSource(const Transfer& transfer, const Region& region) {
    static constexpr PieceBuffer Ones = [] {
        PieceBuffer words{};
        words.fill(AllOnes);
        return words;
    }();

    if (transfer.rule == Rule::Store)
        return storeRows(transfer, region,
                         [&](int32_t row) { return Pattern{transfer.halftoneOfRow(region.y + row)}; });
    RowWriter writer{transfer, region, RowWriter::Input::Words};
    forEachPiece(writer, region, {}, [&](int32_t row, const Piece& piece) {
        writer.writeWords(region.y + row, piece, Ones.data());
    });
    return writer.difference();
}

// ---- With a source

// Reads a word at a time, and keeps hold of the word with the next pixel while it writes.
template <class CopyPiece>
void copyRowOverSharedBits(const RowWriter& writer, const Raster& source, const SourceWords& row,
                           CopyPiece copyPiece) {
    constexpr size_t MostWordsNeeded = 32 + 1;
    std::array<uint32_t, MostWordsNeeded> window{row.words[0]};
    const int32_t lastWord = static_cast<int32_t>(row.words.size()) - 1;
    int32_t held = 0;
    for (int32_t word = 0; word < writer.wordsPerRow(); ++word) {
        const Piece piece = writer.pieceAt(word, 1);
        const int32_t next =
            std::min(source.wordOfColumn(row.origin + piece.firstPixel + piece.pixelCount), lastWord);
        const auto fresh = row.words.subspan(held + 1, next - held);
        std::ranges::copy(fresh, window.begin() + 1);
        copyPiece(piece,
                  SourceWords{{window.data(), fresh.size() + 1}, row.origin - (held << source.wordShift())});
        window[0] = window[fresh.size()];
        held = next;
    }
}

// Calls `copyPiece` with a destination y, a piece and the source words for it, in the order that suits the
// kind of source.
template <class CopyPiece>
void copyPieces(const RowWriter& writer, const Transfer& transfer, const Region& region,
                CopyPiece copyPiece) {
    const Raster source = transfer.source;
    if (transfer.sourceKind != SourceKind::SharedBits) {
        return forEachPiece(writer, region, checkCopyOverlap(transfer, region),
                            [&](int32_t row, const Piece& piece) {
                                copyPiece(region.y + row, piece, sourceWordsOf(source, region, row));
                            });
    }
    for (int32_t row = 0; row < region.height; ++row) {
        copyRowOverSharedBits(
            writer, source, sourceWordsOf(source, region, row),
            [&](const Piece& piece, const SourceWords& words) { copyPiece(region.y + row, piece, words); });
    }
}

// Each word of the result starts `skew` bits, from 1 to 31, into a source word and ends in the next one.
template <bool MostSignificantFirst>
void shiftWords(const SourceWords& source, int32_t first, int32_t skew, uint32_t* shifted, int32_t count) {
    const auto join = [=](uint32_t word, uint32_t next) {
        return MostSignificantFirst ? word << skew | next >> (32 - skew) : word >> skew | next << (32 - skew);
    };
    const uint32_t* words = source.words.data();
    const int32_t last = count - 1;
    shifted[0] = join(source.wordOrZero(first), source.wordOrZero(first + 1));
    for (int32_t i = 1; i < last; ++i) shifted[i] = join(words[first + i], words[first + i + 1]);
    shifted[last] = join(source.wordOrZero(first + last), source.wordOrZero(first + last + 1));
}

uint64_t copyWordsSameDepth(const Transfer& transfer, const Region& region) {
    const Raster form = transfer.source;
    const int32_t skew = form.placeInWord(region.sourceX - region.x) * form.depth;
    const bool areRowsApart = transfer.sourceKind == SourceKind::Apart ||
                              (transfer.sourceKind == SourceKind::SameForm && region.y != region.sourceY);
    if (transfer.rule == Rule::Store && skew == 0 && transfer.halftone.empty() && areRowsApart)
        return storeRows(transfer, region, [=](int32_t row) {
            return CopiedWords{sourceWordsOf(form, region, row).words.data()};
        });

    RowWriter writer{transfer, region, RowWriter::Input::Words};
    const bool mustCopyAside = checkCopyOverlap(transfer, region).leftward;
    copyPieces(writer, transfer, region, [&](int32_t y, const Piece& piece, const SourceWords& source) {
        const int32_t first = form.wordOfColumn(source.origin + piece.firstPixel - piece.lead);
        if (skew == 0 && !mustCopyAside) return writer.writeWords(y, piece, &source.words[first]);
        uint32_t* words = writer.wordsOf(y, piece);
        if (skew == 0)
            std::copy_n(&source.words[first], piece.wordCount, words);
        else if (form.mostSignificantFirst)
            shiftWords<true>(source, first, skew, words, piece.wordCount);
        else
            shiftWords<false>(source, first, skew, words, piece.wordCount);
        writer.writeWords(y, piece, words);
    });
    return writer.difference();
}

uint64_t copyPixelsMapped(const Transfer& transfer, const Region& region) {
    RowWriter writer{transfer, region, RowWriter::Input::Pixels};
    FetchPixels* const fetch = fetcherFor(transfer.source, transfer.map);
    copyPieces(writer, transfer, region, [&](int32_t y, const Piece& piece, const SourceWords& source) {
        writer.writePixels(y, piece, [&](uint32_t* pixels) {
            fetch(source.words.data(), source.origin + piece.firstPixel, transfer.map, pixels,
                  piece.pixelCount);
        });
    });
    return writer.difference();
}

// The commonest case of the loop above: from 32 bits to 16.
uint64_t copyColorsNarrowed(const Transfer& transfer, const Region& region) {
    RowWriter writer{transfer, region, RowWriter::Input::Pixels};
    copyPieces(writer, transfer, region, [&](int32_t y, const Piece& piece, const SourceWords& source) {
        uint32_t* words = writer.wordsOf(y, piece);
        narrowColors(&source.words[source.origin + piece.firstPixel], piece.pixelCount, words, piece.lead,
                     transfer.destination.mostSignificantFirst);
        writer.writeWords(y, piece, words);
    });
    return writer.difference();
}

using CopyLoop = uint64_t(const Transfer& transfer, const Region& region);

CopyLoop* chooseCopyLoop(const Transfer& transfer) {
    if (!transfer.hasSource()) return fillWordsNoSource;
    const Raster& source = transfer.source;
    const Raster& destination = transfer.destination;
    if (source.depth == 32 && destination.depth == 16 &&
        transfer.map.onlyConverts(WideComponent, NarrowComponent))
        return copyColorsNarrowed;
    const bool hasSameLayout =
        source.depth == destination.depth && source.mostSignificantFirst == destination.mostSignificantFirst;
    return hasSameLayout && !transfer.map.isPresent() ? copyWordsSameDepth : copyPixelsMapped;
}

}  // namespace

uint64_t copyRegion(const Transfer& transfer, const Region& region) {
    return tryBlendFastPath(transfer, region) ? 0 : chooseCopyLoop(transfer)(transfer, region);
}

}  // namespace gorvel::bitblt
