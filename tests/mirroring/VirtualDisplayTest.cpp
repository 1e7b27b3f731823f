// The virtual extended display over its provider.
#include <gtest/gtest.h>

#include "mirroring/KVVirtualExtendDisplay.h"
#include "mirroring/MirrorFakes.h"
#include "support/TestUtil.h"

namespace kavora {
namespace {

// A provider whose switch-on notices the test sends by hand.
class ManualProvider : public VirtualDisplayProvider {
public:
    // Always succeeds and leaves the error string alone. The rectangle set here is the whole
    // state: the id and rect() follow from it.
    bool create(int w, int h, bool, QString*) override {
        ++creates;
        rect_ = QRect(1920, 0, w, h);
        return true;
    }
    void destroy() override { rect_ = QRect(); }
    // The id comes from the rectangle, so destroy() brings it back to 0 without a flag of its own.
    std::uint32_t displayId() const override { return rect_.isEmpty() ? 0 : 7; }
    QRect rect() const override { return rect_; }
    void setEnabledHandler(std::function<void()> handler) override {
        // Handlers pile up instead of replacing each other, so a test can still call one given for
        // an earlier display. Empty ones are left out, so each stored handler can be called.
        if (handler) handlers.push_back(handler);
    }
    std::vector<std::function<void()>> handlers;
    int creates = 0;

private:
    QRect rect_;
};

TEST(KVVirtualExtendDisplay, MadeOnceRemovedOnceAndEnabledAfterTheServerSaysSo) {
    auto provider =
        std::make_unique<test::RegionVirtualDisplayProvider>(QRect(2880, 0, 2560, 1600), 150);
    KVVirtualExtendDisplay display(std::move(provider));
    display.destory();  // never made: nothing happens
    EXPECT_EQ(display.getKVVirtualExtendDisplayId(), 0u);

    ASSERT_TRUE(display.create(true));
    EXPECT_TRUE(display.create(true));  // a second create changes nothing
    EXPECT_EQ(display.getKVVirtualExtendDisplayId(), 0x1234u);
    EXPECT_EQ(display.rect(), QRect(2880, 0, 2560, 1600));
    // A successful create() is not enough to take frames: the flag must still be down here and may
    // take up to 10 seconds to rise.
    EXPECT_FALSE(display.isEnableGetFrame());
    EXPECT_TRUE(test::waitUntil([&] { return display.isEnableGetFrame(); }, 10000));

    display.destory();
    EXPECT_EQ(display.getKVVirtualExtendDisplayId(), 0u);
    EXPECT_TRUE(display.rect().isEmpty());
}

TEST(KVVirtualExtendDisplay, AFailureIsReported) {
    KVVirtualExtendDisplay display(
        std::make_unique<test::RegionVirtualDisplayProvider>(QRect(0, 0, 10, 10), 0, false));
    EXPECT_FALSE(display.create(true));
    EXPECT_FALSE(display.isCreateSucceed());
    EXPECT_FALSE(display.lastError().isEmpty());
    EXPECT_EQ(display.getKVVirtualExtendDisplayId(), 0u);

    // With no provider at all, create() must fail rather than call through the null pointer.
    KVVirtualExtendDisplay none(nullptr);
    EXPECT_FALSE(none.create(true));
}

TEST(KVVirtualExtendDisplay, OnlyItsOwnDisplaysNoticeCounts) {
    auto first = std::make_unique<ManualProvider>();
    // Taken before the move, because first is empty afterwards. The pointer is good only while a
    // keeps its provider.
    ManualProvider* firstProvider = first.get();
    KVVirtualExtendDisplay a(std::move(first));
    KVVirtualExtendDisplay b(std::make_unique<ManualProvider>());
    ASSERT_TRUE(a.create(true));
    ASSERT_TRUE(b.create(true));
    // A copy, not a reference: the second create() adds to the vector, which may move its
    // elements.
    const auto staleNotice = firstProvider->handlers.back();
    a.destory();
    ASSERT_TRUE(a.create(true));
    staleNotice();  // about the display made before: it does not count for the new one
    EXPECT_FALSE(a.isEnableGetFrame());
    firstProvider->handlers.back()();
    EXPECT_TRUE(a.isEnableGetFrame());
    EXPECT_FALSE(b.isEnableGetFrame());  // another display's notice
}

}  // namespace
}  // namespace kavora
