// The sleep notices against a login manager of our own on a private bus.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>

#include "platform/SleepSource.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/FakeDBusService.h"
#include "support/PrivateDBus.h"
#include "support/TestUtil.h"

namespace kavora {
namespace {

// Serves nothing: it only owns the login manager's name and sends its signal.
class SilentLoginManager : public QObject {};

// Callers pass the fake service's own connection, so the signal's sender is the peer that stands
// in for the login manager.
void sendPrepareForSleep(QDBusConnection& bus, bool sleeping) {
    QDBusMessage signal = QDBusMessage::createSignal(
        "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
    // The signal's one argument: true just before the machine sleeps, false once it has woken.
    signal << sleeping;
    bus.send(signal);
}

TEST(SleepSource, TellsOfSleepAndWakeWhileItLives) {
    test::PrivateDBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    test::FakeDBusService login1(bus.address(), "org.freedesktop.login1");
    login1.add("/org/freedesktop/login1", std::make_unique<SilentLoginManager>());
    ASSERT_TRUE(login1.start());

    // Declared before the source, whose callback writes to it by reference, so it is destroyed
    // after the source.
    QList<bool> heard;
    QString error;
    std::unique_ptr<SleepSource> source = makeLogindSleepSource(
        bus.connect(), [&](bool sleeping) { heard << sleeping; }, &error);
    ASSERT_TRUE(source) << error.toStdString();
    sendPrepareForSleep(login1.connection(), true);
    sendPrepareForSleep(login1.connection(), false);
    // Signals arrive asynchronously, so the test waits for both before it compares their order.
    ASSERT_TRUE(test::waitUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard, (QList<bool>{true, false}));

    // With the source gone, a third signal must not reach the callback. The 100 ms give a stray
    // notice time to show up before the count is checked.
    source.reset();
    sendPrepareForSleep(login1.connection(), true);
    test::spin(100);
    EXPECT_EQ(heard.size(), 2);
}

TEST(SleepSource, NoneWithAReasonWithoutLoginManagerOrBus) {
    test::PrivateDBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QString error;
    EXPECT_FALSE(makeLogindSleepSource(
        bus.connect(), [](bool) {}, &error));
    EXPECT_FALSE(error.isEmpty());

    QDBusConnection nowhere =
        QDBusConnection::connectToBus("unix:path=/nonexistent/kavora-bus", "test-sleep-nowhere");
    // Emptied so that the check below can't pass on the first failure's text.
    error.clear();
    EXPECT_FALSE(makeLogindSleepSource(
        nowhere, [](bool) {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace kavora
