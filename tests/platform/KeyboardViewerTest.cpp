// The on-screen keyboard over onboard's D-Bus interface, against a fake onboard on a private bus.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStandardPaths>
#include <atomic>

#include "platform/linux/LinuxPlatform.h"
#include "support/FakeDBusService.h"
#include "support/PrivateDBus.h"

namespace kavora {
namespace {

// onboard's keyboard object: the "Visible" property, Show and Hide.
class FakeOnboard final : public QDBusVirtualObject {
public:
    // Gives no introspection data, so a caller has to know the interface already; the calls are
    // matched by name in handleMessage.
    QString introspect(const QString&) const override { return {}; }
    // Each branch sends one reply and the result is true throughout, so a blocking caller gets an
    // answer or an error at once rather than waiting for its timeout.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
            member == QLatin1String("Get") && message.arguments().size() == 2 &&
            message.arguments().at(0).toString() == QLatin1String("org.onboard.Onboard.Keyboard") &&
            message.arguments().at(1).toString() == QLatin1String("Visible")) {
            // Properties.Get replies with a variant, so the bool is wrapped in QDBusVariant; a
            // bare bool would give the reply another signature.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(visible.load()))));
        } else if (message.interface() == QLatin1String("org.onboard.Onboard.Keyboard") &&
                   (member == QLatin1String("Show") || member == QLatin1String("Hide"))) {
            // Just Show and Hide get this far, so anything that isn't Show sets false.
            visible = member == QLatin1String("Show");
            ++calls;
            connection.send(message.createReply());
        } else {
            // A Get for another property or interface ends here too.
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
        }
        return true;
    }
    // Atomic because the service may answer on a thread of its own while the test reads these.
    std::atomic<bool> visible{false};
    std::atomic<int> calls{0};
};

TEST(OnboardKeyboardViewer, ShowsHidesAndReadsTheKeyboardOfTheRunningOnboard) {
    test::PrivateDBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    test::FakeDBusService service(bus.address(), "org.onboard.Onboard");
    FakeOnboard* onboard =
        service.add("/org/onboard/Onboard/Keyboard", std::make_unique<FakeOnboard>());
    ASSERT_TRUE(service.start());

    // The fake is already on the bus here, so the viewer finds the name owned from the start.
    std::unique_ptr<KeyboardViewer> keyboard = makeOnboardKeyboardViewer(bus.connect());
    EXPECT_TRUE(keyboard->isAvailable());
    EXPECT_FALSE(keyboard->isShowing());
    EXPECT_TRUE(keyboard->show());
    EXPECT_TRUE(onboard->visible);
    EXPECT_TRUE(keyboard->isShowing());
    keyboard->hide();
    EXPECT_FALSE(keyboard->isShowing());
    // One Show and one Hide make two; reading Visible goes through the other branch and isn't
    // counted.
    EXPECT_EQ(onboard->calls, 2);
}

TEST(OnboardKeyboardViewer, WithoutOnboardNothingShows) {
    if (!QStandardPaths::findExecutable("onboard").isEmpty())
        GTEST_SKIP() << "onboard is installed: showing would start it";
    test::PrivateDBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    // The private bus runs, but no one owns onboard's name on it.
    std::unique_ptr<KeyboardViewer> keyboard = makeOnboardKeyboardViewer(bus.connect());
    EXPECT_FALSE(keyboard->isAvailable());
    EXPECT_FALSE(keyboard->isShowing());
    EXPECT_FALSE(keyboard->show());
    // Has no expectation of its own: it is enough that the call returns.
    keyboard->hide();  // nothing to hide
}

}  // namespace
}  // namespace kavora
