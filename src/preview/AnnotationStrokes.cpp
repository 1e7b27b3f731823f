#include "preview/AnnotationStrokes.h"

#include <algorithm>

namespace kavora {

void AnnotationStrokes::press(QPointF point) {
    lines_.append(Stroke{point});
    drawing_ = true;
}

void AnnotationStrokes::addPoint(QPointF point) {
    if (!drawing_) {
        lines_.append(Stroke{});
        drawing_ = true;
    }
    lines_.last().append(point);
}

void AnnotationStrokes::drag(QPointF point) {
    addPoint(point);
}

void AnnotationStrokes::release(QPointF point, std::int64_t nowMs) {
    addPoint(point);
    drawing_ = false;
    clearsAt_.append(nowMs + kLocalStrokeLifetimeMs);
}

bool AnnotationStrokes::advance(std::int64_t nowMs) {
    const qsizetype due = std::count_if(clearsAt_.cbegin(), clearsAt_.cend(),
                                        [nowMs](std::int64_t at) { return at <= nowMs; });
    if (due == 0) return false;
    clearsAt_.removeIf([nowMs](std::int64_t at) { return at <= nowMs; });
    const bool hadStrokes = !lines_.isEmpty();
    lines_.clear();
    // A stroke still being drawn goes on as a new, empty one.
    if (drawing_) lines_.append(Stroke{});
    return hadStrokes;
}

std::int64_t AnnotationStrokes::nextClearAt() const {
    if (clearsAt_.isEmpty()) return -1;
    return *std::min_element(clearsAt_.cbegin(), clearsAt_.cend());
}

double AnnotationStrokes::lineWidth(std::int32_t penSize, bool fullScreen) {
    return penSize + (fullScreen ? -0.4 : -1.4);
}

}  // namespace kavora
