// The main window and its screens as the application holds them, and the mouse blocker over the
// window's content.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QWidget>

#include "widgets/IgnoreMouseView.h"
#include "widgets/KavoraGlobalWindows.h"

using namespace kavora;

namespace {
struct KavoraGlobalWindows : ::testing::Test {
    void SetUp() override { KavoraGlobal::resetWindowsForTesting(); }
    void TearDown() override { KavoraGlobal::resetWindowsForTesting(); }
};
}  // namespace

TEST_F(KavoraGlobalWindows, OnlyWindowIgnoresAnEmptyArgument) {
    QMainWindow window;
    KavoraGlobal::setOnlyWindow(&window);
    KavoraGlobal::setOnlyWindow(nullptr);
    EXPECT_EQ(KavoraGlobal::getOnlyWindow(), &window);
}

TEST_F(KavoraGlobalWindows, MouseBlockerCoversTheCurrentContentOnce) {
    QMainWindow window;
    auto* content = new QWidget;
    window.setCentralWidget(content);
    window.resize(400, 300);
    window.show();
    KavoraGlobal::setOnlyWindow(&window);

    KavoraGlobal::setIgnoreWindowMouseEvent(false);  // not shown: nothing happens
    KavoraGlobal::setIgnoreWindowMouseEvent(true);
    KavoraGlobal::setIgnoreWindowMouseEvent(true);
    QWidget* blocker = KavoraGlobal::getIgnoreMouseView();
    ASSERT_NE(blocker, nullptr);
    EXPECT_EQ(content->findChildren<IgnoreMouseView*>().size(), 1);
    EXPECT_EQ(blocker->geometry(), content->rect());
    EXPECT_EQ(content->children().last(), blocker);  // topmost

    KavoraGlobal::setIgnoreWindowMouseEvent(false);
    EXPECT_EQ(blocker->parentWidget(), nullptr);

    // The content changed since: the blocker follows it when shown again.
    auto* next = new QWidget;
    window.setCentralWidget(next);
    window.resize(600, 500);
    KavoraGlobal::setIgnoreWindowMouseEvent(true);
    EXPECT_EQ(blocker->parentWidget(), next);
    EXPECT_EQ(blocker->geometry(), next->rect());
}
