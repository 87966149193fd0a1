// The walk along the active edges, and the choice of a painter for each span.
#include "fill_step.h"

#include <algorithm>

#include "bitmap_fill.h"
#include "fill_stack.h"
#include "gradient_fill.h"
#include "span_painter.h"

namespace gorvel::b2d {
namespace {

// ---- Fill records

// Null unless the record is long enough for its colours.
template <class T>
T* fillWithColorsAt(WorkBuffer& buffer, int32_t index) {
    T* fill = buffer.recordAt<T>(index);
    return fill != nullptr && buffer.verify(fill->colorCount == fill->length - WordsIn<T>) ? fill : nullptr;
}

void paintGradientRecord(WorkBuffer& buffer, const SpanPainter& painter, int32_t index, Span span) {
    auto* fill = fillWithColorsAt<GradientFill>(buffer, index);
    if (fill == nullptr || fill->colorCount == 0) return;
    if (fill->fillKind() == Kind::LinearGradient)
        paintLinearGradient(painter, *fill, span);
    else
        paintRadialGradient(painter, *fill, span, buffer.header.points[0]);
}

// The image may have changed its forms since the fill was added. One that has gone or has another size
// draws nothing.
void paintBitmapRecord(WorkBuffer& buffer, Canvas& canvas, const SpanPainter& painter, int32_t index,
                       Span span) {
    auto* fill = fillWithColorsAt<BitmapFill>(buffer, index);
    if (fill == nullptr || !buffer.verify(isConsistent(*fill))) return;
    if (static_cast<uint32_t>(fill->imageIndex) >= canvas.forms.size()) return;
    const std::span<const uint32_t> bits = canvas.forms[fill->imageIndex];
    if (bits.empty() || std::ssize(bits) != fill->wordCount) return;
    // A form may be drawn from the span buffer itself, which must then hold what it is said to, and which
    // changes as it is painted.
    const bool isDrawnFromSpan = overlap(bits, canvas.span);
    if (isDrawnFromSpan) {
        canvas.stale.clearRest();
        canvas.adder.settle();
    }
    const Header& header = buffer.header;
    paintBitmap(painter, *fill, bits, header.usesColorTransform != 0 ? &header.colorTransform : nullptr, span,
                isDrawnFromSpan ? nullptr : &canvas.shares);
}

Progress paintRecord(WorkBuffer& buffer, Canvas& canvas, const SpanPainter& painter, FillRequest request) {
    Header& header = buffer.header;
    header.exportedFill = request;
    const auto* record = buffer.recordAt<Record>(request.fill);
    if (record == nullptr || !buffer.verify(!record->isEdge())) return Progress::Done;
    const Span span{request.left, request.right, header.currentY};
    switch (record->fillKind()) {
    case Kind::None:
    case Kind::ExternalFill: return Progress::WaitsForImage;
    case Kind::LinearGradient:
    case Kind::RadialGradient: paintGradientRecord(buffer, painter, request.fill, span); break;
    case Kind::Bitmap:
    case Kind::OtherBitmap: paintBitmapRecord(buffer, canvas, painter, request.fill, span); break;
    default: break;
    }
    return Progress::Done;
}

// ---- The walk

class LineFiller {
public:
    LineFiller(WorkBuffer& buffer, Canvas& canvas)
        : buffer_(buffer),
          header_(buffer.header),
          canvas_(canvas),
          painter_(canvas, header_.sampling),
          stack_(buffer),
          leftLimit_(std::max(header_.clip.left, 0)),
          rightLimit_(std::min(header_.clip.right, header_.spanSize << header_.sampling.shift)) {}

    Progress run() {
        const std::span<const int32_t> active = buffer_.activeEdges();
        const ClipBox clip = header_.clip;
        for (size_t next = header_.activeScan; next < active.size();) {
            const int32_t index = active[next];
            const int32_t x = buffer_.edgeAt(index).x;
            if (x >= clip.right || !cross(index)) break;
            header_.activeScan = static_cast<int32_t>(++next);
            // Fills that the last edge leaves open are closed by edges beyond the clip rectangle.
            if (next == active.size()) return fillAllFrom(x, clip.right);
            const int32_t nextX = buffer_.edgeAt(active[next]).x;
            if (nextX >= clip.left && fillAllFrom(x, nextX) == Progress::WaitsForImage)
                return Progress::WaitsForImage;
        }
        return Progress::Done;
    }

private:
    // Answers false if the engine stopped.
    bool cross(int32_t index) {
        const Edge& edge = buffer_.edgeAt(index);
        stack_.removeExpired(edge.x);
        if (edge.isWide()) {
            // A wide curve has its band at the same place in its record.
            const auto* wide = buffer_.recordAt<WideLine>(index);
            if (wide == nullptr || !stack_.toggleWideEdgeFill(edge, wide->stroke)) return false;
        }
        return edge.fillsInvalid != 0 || stack_.toggleEdgeFills(edge);
    }

    // Bands end between edges, and uncover what lies below them.
    Progress fillAllFrom(int32_t left, int32_t right) {
        while (!stack_.isEmpty()) {
            const FillEntry top = stack_.visible();
            const Progress progress = fillSpanByType(top.fill, left, std::min(top.right, right));
            if (top.right >= right || progress == Progress::WaitsForImage) return progress;
            stack_.removeExpired(top.right);
            left = top.right;
        }
        return Progress::Done;
    }

    Progress fillSpanByType(FillValue fill, int32_t left, int32_t right) {
        if (fill == 0) return Progress::Done;
        left = std::max({left, header_.filledUpTo, leftLimit_});
        right = std::min(right, rightLimit_);
        header_.dirtyLeft = std::min(header_.dirtyLeft, left);
        header_.dirtyRight = std::max(header_.dirtyRight, right);
        header_.filledUpTo = std::max(header_.filledUpTo, right);
        if (left >= right) return Progress::Done;
        if (!isColor(fill))
            return paintRecord(buffer_, canvas_, painter_, {static_cast<int32_t>(fill), left, right});
        painter_.paintSolid(left, right, fill);
        return Progress::Done;
    }

    WorkBuffer& buffer_;
    Header& header_;
    Canvas& canvas_;
    SpanPainter painter_;
    FillStack stack_;
    int32_t leftLimit_;
    int32_t rightLimit_;
};

}  // namespace

Progress fillActiveEdgeSpans(WorkBuffer& buffer, Canvas& canvas) {
    if (!buffer.verify(FillStack::isSound(buffer))) return Progress::Done;
    return LineFiller{buffer, canvas}.run();
}

}  // namespace gorvel::b2d
