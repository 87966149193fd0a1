// The last stage of every copy loop and of the warp: merging what they fetched into the destination's rows.
//
// A row is handled in pieces that fit the first-level cache. Each stage runs over a whole piece in a tight
// loop of its own, so the choice of rule and depth costs a call per piece and nothing per word.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "geometry.h"
#include "pixels.h"
#include "transfer.h"

namespace gorvel::bitblt {

// In pixels or in words, whichever a loop fetches.
constexpr int32_t PieceCapacity = 512;
using PieceBuffer = std::array<uint32_t, PieceCapacity>;

// Some words of a row, and the Region's pixels that they hold. Both count from the Region's first.
struct Piece {
    int32_t firstWord;
    int32_t wordCount;
    int32_t firstPixel;
    int32_t pixelCount;
    int32_t lead;  // the pixels of the first word that lie left of the Region
    uint32_t firstMask;
    uint32_t lastMask;
};

class RowWriter {
public:
    // What the loop hands over: words lined up with the destination's, or a word for each pixel.
    enum class Input { Words, Pixels };

    RowWriter(const Transfer& transfer, const Region& region, Input input)
        : transfer_(transfer),
          combine_(combinerFor(transfer.rule, transfer.destination.depth)),
          pack_(input == Input::Pixels && transfer.destination.depth < 32 ? packerFor(transfer.destination)
                                                                          : nullptr),
          context_{transfer.map, transfer.sourceAlpha, input == Input::Pixels},
          storesAsIs_(transfer.rule == Rule::Store && transfer.halftone.empty() &&
                      transfer.sourceKind == SourceKind::Apart),
          wordShift_(transfer.destination.wordShift()),
          firstWord_(transfer.destination.wordOfColumn(region.x)),
          lead_(transfer.destination.placeInWord(region.x)),
          width_(region.width),
          wordsPerRow_(transfer.destination.wordOfColumn(lead_ + width_ - 1) + 1),
          wordsPerPiece_(input == Input::Pixels ? PieceCapacity >> wordShift_ : PieceCapacity) {}

    int32_t wordsPerRow() const { return wordsPerRow_; }
    int32_t wordsPerPiece() const { return wordsPerPiece_; }
    uint64_t difference() const { return context_.difference; }

    // At most `wordLimit` words, and fewer where the row ends.
    Piece pieceAt(int32_t firstWord, int32_t wordLimit) const {
        const int32_t wordCount = std::min(wordLimit, wordsPerRow_ - firstWord);
        const int32_t lead = firstWord == 0 ? lead_ : 0;
        const int32_t firstPixel = (firstWord << wordShift_) + lead - lead_;
        const int32_t room = (wordCount << wordShift_) - lead;
        const int32_t pixelCount = std::min(room, width_ - firstPixel);

        const Raster& form = transfer_.destination;
        const int32_t leadBits = lead * form.depth;
        const int32_t trailBits = (room - pixelCount) * form.depth;
        const uint32_t firstMask = form.mostSignificantFirst ? AllOnes >> leadBits : AllOnes << leadBits;
        const uint32_t lastMask = form.mostSignificantFirst ? AllOnes << trailBits : AllOnes >> trailBits;
        if (wordCount == 1)
            return {firstWord, 1, firstPixel, pixelCount, lead, firstMask & lastMask, AllOnes};
        return {firstWord, wordCount, firstPixel, pixelCount, lead, firstMask, lastMask};
    }

    uint32_t* destinationOf(int32_t y, const Piece& piece) const {
        return transfer_.destination.row(y) + firstWord_ + piece.firstWord;
    }

    // Where to build a piece's words for writeWords. If they would only be copied, that is the destination.
    uint32_t* wordsOf(int32_t y, const Piece& piece) {
        const bool isWhole = (piece.firstMask & piece.lastMask) == AllOnes;
        return storesAsIs_ && isWhole ? destinationOf(y, piece) : words_.data();
    }

    void writeWords(int32_t y, const Piece& piece, const uint32_t* words) {
        uint32_t* destination = destinationOf(y, piece);
        if (storesAsIs_ && words == destination) return;
        combine_({destination, words, piece.wordCount, piece.firstMask, piece.lastMask,
                  transfer_.halftoneOfRow(y)},
                 context_);
    }

    // Calls `fetch` with the place for the piece's pixels, and then writes them.
    template <class Fetch>
    void writePixels(int32_t y, const Piece& piece, Fetch fetch) {
        uint32_t* words = wordsOf(y, piece);
        if (pack_ == nullptr) {
            fetch(words);
        } else {
            uint32_t* pixels = pixels_.data() + piece.lead;
            std::fill(pixels_.data(), pixels, 0);
            fetch(pixels);
            std::fill(pixels + piece.pixelCount, pixels_.data() + (piece.wordCount << wordShift_), 0);
            pack_(pixels_.data(), words, piece.wordCount);
        }
        writeWords(y, piece, words);
    }

private:
    const Transfer& transfer_;
    CombineRun* combine_;
    PackPixels* pack_;
    RuleContext context_;
    bool storesAsIs_;
    int32_t wordShift_;
    int32_t firstWord_;
    int32_t lead_;
    int32_t width_;
    int32_t wordsPerRow_;
    int32_t wordsPerPiece_;
    // Clearing these would cost more than a small transfer does.
    alignas(16) PieceBuffer pixels_;
    alignas(16) PieceBuffer words_;
};

}  // namespace gorvel::bitblt
