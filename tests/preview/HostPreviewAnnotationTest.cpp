#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>
#include <clocale>
#include <memory>

#include "core/KavoraGlobal.h"
#include "fakereceiver/FakeCommandPort.h"
#include "platform/AsyncSocket.h"
#include "preview/HostPreviewAnnotation.h"
#include "preview/HostPreviewInput.h"
#include "support/SocketRecorder.h"
#include "support/TestUtil.h"

using namespace kavora;
using kavora::fake::FakeCommandPort;
using kavora::test::SocketRecorder;

namespace {

const QSizeF kOverlay(960, 540);

// Records the connection and hands completed writes on, as the window's delegate does.
struct WindowDelegate : SocketRecorder {
    void socketDidWriteDataWithTag(AsyncSocket* sock, long tag) override {
        SocketRecorder::socketDidWriteDataWithTag(sock, tag);
        if (annotation) annotation->socketDidWriteDataWithTag(tag);
    }
    HostPreviewAnnotation* annotation = nullptr;
};

struct HostPreviewAnnotationTest : ::testing::Test {
    void SetUp() override {
        KavoraGlobal::resetForTesting();
        ASSERT_TRUE(fake.listen("127.0.0.1", 0));
        socket = std::make_unique<AsyncSocket>(&delegate);
        ASSERT_TRUE(socket->connectToHost("127.0.0.1", fake.port()));
        ASSERT_TRUE(test::waitUntil([&] { return delegate.isConnected(); }));
        HostPreviewAnnotation::Hooks hooks;
        hooks.socket = [this] { return socket.get(); };
        hooks.toolbarGate = [this](const QString& identifier) {
            gateAsked << identifier;
            return gateOpen;
        };
        hooks.setOverlayVisible = [this](bool visible) { overlayVisible = visible; };
        hooks.setPenImage = [this](const QString& name) { penImage = name; };
        annotation = std::make_unique<HostPreviewAnnotation>(input, hooks);
        delegate.annotation = annotation.get();
    }
    void TearDown() override {
        delegate.annotation = nullptr;
        socket.reset();
        KavoraGlobal::resetForTesting();
        test::spin(20);
    }
    // Everything the receiver got since the last call, the marker left out.
    QList<QByteArray> received() {
        const QByteArray marker = "KEYEVENT\r\n-7\r\n\r\n";
        socket->writeData(marker, AsyncSocket::kNoTimeout, -7);
        EXPECT_TRUE(test::waitUntil([&] {
            return !fake.recording().messages().isEmpty() &&
                   fake.recording().messages().constLast() == marker;
        }));
        QList<QByteArray> messages = fake.recording().messages();
        messages.removeLast();
        fake.recording().clear();
        return messages;
    }

    FakeCommandPort fake;
    WindowDelegate delegate;
    std::unique_ptr<AsyncSocket> socket;
    HostPreviewInput input{HostPreviewInput::Hooks{}};
    std::unique_ptr<HostPreviewAnnotation> annotation;
    bool gateOpen = true;
    QStringList gateAsked;
    bool overlayVisible = false;
    QString penImage = "icon_pen";
};

}  // namespace

TEST(HostPreviewAnnotationSpace, MapsTheOverlayWithoutTruncating) {
    const struct {
        const char* name;
        QSizeF overlay;
        QPointF point;
        std::optional<QPointF> mapped;
    } cases[] = {
        {"centre", kOverlay, {480, 270}, QPointF(640, 360)},
        {"bottom left", kOverlay, {0, 540}, QPointF(0, 720)},
        {"top right", kOverlay, {960, 0}, QPointF(1280, 0)},
        {"fractions are kept", kOverlay, {1, 1}, QPointF(1280.0 / 960, 720.0 / 540)},
        {"portrait", {405, 720}, {101.25, 180}, QPointF(320, 180)},
        {"no width", {0, 540}, {0, 0}, std::nullopt},
        {"no height", {960, 0}, {0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(annotationSpacePoint(c.point, c.overlay), c.mapped);
    }
}

// The first stroke with the defaults, also under a locale whose decimals are commas.
TEST_F(HostPreviewAnnotationTest, AStrokeIsThePenStyleAndItsPointsByteExact) {
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // where the machine has it
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    annotation->mouseDidTouchDown({480, 270}, kOverlay, kDefaultPenColor, kDefaultPenSize);
    annotation->mouseDidMoved({481, 271}, kOverlay);
    annotation->mouseDidMoved({481, 271}, kOverlay);  // every drag goes, however close
    annotation->mouseDidTouchUp({-9.6, 600}, kOverlay);
    annotation->mouseDidTouchDown({1, 1}, {0, 540}, kDefaultPenColor, kDefaultPenSize);
    annotation->mouseDidMoved({1, 1}, {0, 540});  // no overlay size: nothing to map
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(received(), (QList<QByteArray>{
                              "PEN_STYLE\r\n-65536\r\n3\r\n\r\n",
                              "PAINT_MSG\r\n0 640.000000 360.000000\r\n\r\n",
                              "PAINT_MSG\r\n2 641.333313 361.333344\r\n\r\n",  // as 32-bit floats
                              "PAINT_MSG\r\n2 641.333313 361.333344\r\n\r\n",
                              "PAINT_MSG\r\n1 -12.800000 800.000000\r\n\r\n",
                          }));
    EXPECT_TRUE(test::waitUntil([&] { return delegate.writeTags().size() == 6; }));
    EXPECT_EQ(delegate.writeTags().mid(0, 5), (QList<long>{222, 333, 333, 333, 333}));
}

TEST_F(HostPreviewAnnotationTest, ThePenIsOnOnlyOnceTheReceiverHasTheDrawCommand) {
    annotation->sendTVPenMsg();  // control not allowed yet
    annotation->sendTVDeleteMsg();
    EXPECT_EQ(received(), QList<QByteArray>{});
    EXPECT_TRUE(gateAsked.isEmpty());

    input.setAllowControl(true);
    annotation->sendTVPenMsg();
    EXPECT_TRUE(overlayVisible);
    EXPECT_EQ(penImage, "icon_penSelected");
    EXPECT_TRUE(KavoraGlobal::getIsAnnotation());
    EXPECT_EQ(received(), QList<QByteArray>{"DRAW\r\n1\r\n\r\n"});
    EXPECT_TRUE(test::waitUntil([&] { return input.isAnnotation(); }));  // its write completed

    annotation->sendTVDeleteMsg();  // with the pen on
    gateOpen = false;
    annotation->sendTVPenMsg();  // switching off passes no gate
    EXPECT_FALSE(input.isAnnotation());
    EXPECT_FALSE(overlayVisible);
    EXPECT_EQ(penImage, "icon_pen");
    EXPECT_FALSE(KavoraGlobal::getIsAnnotation());
    EXPECT_EQ(received(), (QList<QByteArray>{"CLEAR\r\ntrue\r\n\r\n", "DRAW\r\n0\r\n\r\n"}));
    EXPECT_EQ(gateAsked, (QStringList{"TVPen_forbid", "TVDelete_forbid"}));

    // A closed gate: the overlay stays hidden and nothing goes.
    annotation->sendTVPenMsg();
    annotation->sendTVDeleteMsg();
    EXPECT_FALSE(overlayVisible);
    EXPECT_EQ(penImage, "icon_pen");
    gateOpen = true;
    annotation->sendTVDeleteMsg();  // the pen off: still cleared
    EXPECT_EQ(received(), QList<QByteArray>{"CLEAR\r\ntrue\r\n\r\n"});
    QList<long> tags = delegate.writeTags();
    tags.removeAll(-7);
    EXPECT_EQ(tags, (QList<long>{111, 444, 0, 444}));
}

TEST_F(HostPreviewAnnotationTest, SwitchingOffOnCloseOrViewOnlyHappensOnlyWhenOn) {
    input.setAllowControl(true);
    annotation->switchOffIfOn();
    EXPECT_EQ(received(), QList<QByteArray>{});

    annotation->sendTVPenMsg();
    ASSERT_TRUE(test::waitUntil([&] { return input.isAnnotation(); }));
    annotation->switchOffIfOn();
    annotation->switchOffIfOn();
    EXPECT_FALSE(input.isAnnotation());
    EXPECT_FALSE(overlayVisible);
    EXPECT_EQ(received(), (QList<QByteArray>{"DRAW\r\n1\r\n\r\n", "DRAW\r\n0\r\n\r\n"}));
}

TEST_F(HostPreviewAnnotationTest, WithoutAConnectionThePenSwitchesOnAgain) {
    input.setAllowControl(true);
    std::unique_ptr<AsyncSocket> kept = std::move(socket);
    annotation->sendTVPenMsg();
    annotation->sendTVPenMsg();  // DRAW 1 never completed: on again, not off
    annotation->mouseDidTouchDown({480, 270}, kOverlay, kDefaultPenColor, kDefaultPenSize);
    annotation->sendTVDeleteMsg();
    EXPECT_FALSE(input.isAnnotation());
    EXPECT_TRUE(overlayVisible);
    EXPECT_EQ(gateAsked, (QStringList{"TVPen_forbid", "TVPen_forbid", "TVDelete_forbid"}));
    socket = std::move(kept);
    EXPECT_EQ(received(), QList<QByteArray>{});
}
