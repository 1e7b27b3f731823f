// The display-sleep inhibitor against a screen saver of our own on a private bus.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <atomic>
#include <mutex>

#include "platform/DisplaySleepInhibitor.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/FakeDBusService.h"
#include "support/PrivateDBus.h"
#include "support/TestUtil.h"

namespace kavora {
namespace {

// Stands in for the desktop's screen saver: the class info gives the D-Bus interface name that
// callers address, and the slots are the methods they reach. Each call is written down as text, so
// a test can check arguments and order together.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Guards the list between the slots that append to it and the test that reads it.
    std::mutex lock;
    QStringList calls;

public slots:
    uint Inhibit(const QString& application, const QString& reason) {
        std::lock_guard guard(lock);
        calls << "Inhibit " + application + "|" + reason;
        // A fixed cookie, so the test can check that the very same number comes back in UnInhibit.
        return 42;
    }
    void UnInhibit(uint cookie) {
        std::lock_guard guard(lock);
        calls << QStringLiteral("UnInhibit %1").arg(cookie);
    }
};

TEST(DisplaySleepInhibitor, InhibitsUntilReleasedOnce) {
    test::PrivateDBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    test::FakeDBusService service(bus.address(), "org.freedesktop.ScreenSaver");
    FakeScreenSaver* saver =
        service.add("/org/freedesktop/ScreenSaver", std::make_unique<FakeScreenSaver>());
    ASSERT_TRUE(service.start());
    // Returns a copy made under the lock, so the comparisons work on a list that cannot change
    // meanwhile.
    const auto calls = [&] {
        std::lock_guard guard(saver->lock);
        return saver->calls;
    };

    QString error;
    auto inhibitor = ScreenSaverInhibitor::begin(bus.connect(), "Kavora", "casting", &error);
    ASSERT_TRUE(inhibitor) << error.toStdString();
    EXPECT_EQ(inhibitor->cookie(), 42u);
    EXPECT_EQ(calls(), QStringList{"Inhibit Kavora|casting"});
    // Destroying the inhibitor is what releases the inhibition; there is no separate call for it.
    inhibitor.reset();
    EXPECT_TRUE(test::waitUntil([&] { return calls().size() == 2; }));
    // Time for a second release to show up, since the list must end with exactly one.
    test::spin(100);
    EXPECT_EQ(calls(), (QStringList{"Inhibit Kavora|casting", "UnInhibit 42"}));
}

TEST(DisplaySleepInhibitor, NoneWithAReasonWithoutScreenSaver) {
    test::PrivateDBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QString error;
    // Nothing on this bus owns the screen saver's name, so there is no one to ask: the result is
    // empty and the reason is in error.
    EXPECT_FALSE(ScreenSaverInhibitor::begin(bus.connect(), "Kavora", "casting", &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace kavora

#include "DisplaySleepInhibitorTest.moc"
