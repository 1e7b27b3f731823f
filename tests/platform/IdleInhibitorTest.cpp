// The idle inhibitor against a login manager of our own on a private bus.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <atomic>

#include "platform/IdleInhibitor.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/FakeDBusService.h"
#include "support/PrivateDBus.h"
#include "support/TestUtil.h"

namespace kavora {
namespace {

// Answers Inhibit with the read end of a pipe whose write end the test keeps: the write end
// reports an error once every copy of the read end is closed.
class FakeLoginManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    std::atomic<int> writeEnd{-1};
    QString request;

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        request = QStringList{what, who, why, mode}.join('|');
        int fds[2];
        if (::pipe(fds) != 0) return {};
        writeEnd = fds[1];
        QDBusUnixFileDescriptor readEnd(fds[0]);  // keeps a copy of its own
        ::close(fds[0]);
        return readEnd;
    }
};

bool readEndClosed(int writeEnd) {
    pollfd p{writeEnd, POLLOUT, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLERR);
}

TEST(IdleInhibitor, HoldsTheLoginManagersDescriptorUntilReleased) {
    test::PrivateDBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    // The login manager answers on a thread of its own while the caller blocks.
    test::FakeDBusService login1(bus.address(), "org.freedesktop.login1");
    FakeLoginManager* manager =
        login1.add("/org/freedesktop/login1", std::make_unique<FakeLoginManager>());
    ASSERT_TRUE(login1.start());

    QDBusConnection client = bus.connect();
    QString error;
    std::unique_ptr<IdleInhibitor> inhibitor =
        beginLogindIdleInhibitor(client, "Kavora", "Kavora cast screen", &error);
    ASSERT_TRUE(inhibitor) << error.toStdString();
    EXPECT_EQ(manager->request, "idle|Kavora|Kavora cast screen|block");
    const int writeEnd = manager->writeEnd;
    test::spin(100);
    EXPECT_FALSE(readEndClosed(writeEnd));  // held
    inhibitor.reset();
    EXPECT_TRUE(test::waitUntil([&] { return readEndClosed(writeEnd); }));

    ::close(writeEnd);
}

TEST(IdleInhibitor, NoneWithAReasonWithoutLoginManagerOrBus) {
    test::PrivateDBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QString error;
    EXPECT_FALSE(beginLogindIdleInhibitor(bus.connect(), "Kavora", "test", &error));
    EXPECT_FALSE(error.isEmpty());

    QDBusConnection nowhere =
        QDBusConnection::connectToBus("unix:path=/nonexistent/kavora-bus", "test-nowhere");
    error.clear();
    EXPECT_FALSE(beginLogindIdleInhibitor(nowhere, "Kavora", "test", &error));
    EXPECT_FALSE(error.isEmpty());
    QDBusConnection::disconnectFromBus("test-nowhere");
}

}  // namespace
}  // namespace kavora

#include "IdleInhibitorTest.moc"
