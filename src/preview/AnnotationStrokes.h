#pragma once
// The strokes the annotation overlay draws on the window itself while the receiver draws them
// too: oldest first, each the points of one press-drag-release in the overlay's coordinates.
//
// Every release clears all local strokes 3 s later (earlier clears are not put off), so a stroke
// released 2 s after another goes 1 s after its own release, with the first. A stroke still being
// drawn when a clear comes goes on from its next point, visibly.
//
// Time is given by the caller (milliseconds of a monotonic clock); advance() applies the clears
// that are due.
#include <QList>
#include <QPointF>
#include <cstdint>

namespace kavora {

inline constexpr std::int64_t kLocalStrokeLifetimeMs = 3000;

class AnnotationStrokes {
public:
    using Stroke = QList<QPointF>;

    void press(QPointF point);
    void drag(QPointF point);
    void release(QPointF point, std::int64_t nowMs);
    // Applies the clears due at nowMs; true when strokes were removed (a redraw is needed).
    bool advance(std::int64_t nowMs);
    // When the next clear is due, or -1 when none is.
    std::int64_t nextClearAt() const;

    const QList<Stroke>& lines() const { return lines_; }

    // The local line's width for the pen size: thinner in a window than in full screen.
    static double lineWidth(std::int32_t penSize, bool fullScreen);

private:
    void addPoint(QPointF point);

    QList<Stroke> lines_;
    bool drawing_ = false;  // the last stroke of lines_ is still being drawn
    QList<std::int64_t> clearsAt_;
};

}  // namespace kavora
