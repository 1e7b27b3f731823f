#include <gtest/gtest.h>

#include "preview/AnnotationStrokes.h"

using namespace kavora;
using Stroke = AnnotationStrokes::Stroke;

TEST(AnnotationStrokes, EveryReleaseClearsAllStrokesThreeSecondsLater) {
    AnnotationStrokes strokes;
    strokes.press({1, 1});
    strokes.drag({2, 2});
    strokes.release({3, 3}, 1000);
    EXPECT_EQ(strokes.lines(), (QList<Stroke>{{{1, 1}, {2, 2}, {3, 3}}}));
    EXPECT_EQ(strokes.nextClearAt(), 4000);

    // A second stroke released 2 s after the first goes with it, 1 s after its own release.
    strokes.press({5, 5});
    strokes.release({6, 6}, 3000);
    EXPECT_EQ(strokes.lines().size(), 2);
    EXPECT_FALSE(strokes.advance(3999));
    EXPECT_TRUE(strokes.advance(4000));
    EXPECT_TRUE(strokes.lines().isEmpty());

    // The second release's clear still comes, and takes what was drawn since.
    strokes.press({7, 7});
    strokes.release({8, 8}, 5000);
    EXPECT_EQ(strokes.nextClearAt(), 6000);
    EXPECT_TRUE(strokes.advance(6000));
    EXPECT_TRUE(strokes.lines().isEmpty());
    EXPECT_FALSE(strokes.advance(8000));  // the last release's clear, nothing left
    EXPECT_EQ(strokes.nextClearAt(), -1);
}

TEST(AnnotationStrokes, AStrokeBeingDrawnGoesOnVisiblyAfterAClear) {
    AnnotationStrokes strokes;
    strokes.press({0, 0});
    strokes.release({1, 1}, 0);
    strokes.press({2, 2});
    strokes.drag({3, 3});
    EXPECT_TRUE(strokes.advance(3000));
    strokes.drag({4, 4});
    strokes.release({5, 5}, 3100);
    EXPECT_EQ(strokes.lines(), (QList<Stroke>{{{4, 4}, {5, 5}}}));

    // A drag without a press starts a stroke of its own.
    AnnotationStrokes dragged;
    dragged.drag({9, 9});
    dragged.release({10, 10}, 0);
    EXPECT_EQ(dragged.lines(), (QList<Stroke>{{{9, 9}, {10, 10}}}));
}

TEST(AnnotationStrokes, LineWidth) {
    EXPECT_DOUBLE_EQ(AnnotationStrokes::lineWidth(3, false), 1.6);
    EXPECT_DOUBLE_EQ(AnnotationStrokes::lineWidth(3, true), 2.6);
    EXPECT_DOUBLE_EQ(AnnotationStrokes::lineWidth(10, false), 8.6);
}
