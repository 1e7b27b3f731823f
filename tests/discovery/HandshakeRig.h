#pragma once
// A handshake of the list screen (and, when asked, of the search screen) against the fake
// receiver on a loopback network of its own: this machine's "own address" is 127.A.B.77 and the
// receiver listens on 127.A.B.1, A and B taken from the process id so that parallel test
// processes use different addresses. PINs are made to land on such addresses.
#include <unistd.h>

#include <QStringList>
#include <memory>

#include "HandshakeFakes.h"
#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalSockets.h"
#include "core/NetworkPorts.h"
#include "core/PinCode.h"
#include "core/Timings.h"
#include "discovery/ConnectHandshake.h"
#include "fakereceiver/FakeCommandPort.h"
#include "fakereceiver/FakeHandshakeReplies.h"
#include "support/FakeHostEnvironment.h"
#include "support/TestUtil.h"

namespace kavora::test {

struct LoopbackNet {
    int a, b;
    LoopbackNet() {
        const int pid = static_cast<int>(::getpid());
        a = 10 + pid % 200;
        b = 10 + (pid / 200) % 200;
    }
    QString address(int third, int fourth) const {
        return QStringLiteral("127.%1.%2.%3").arg(a).arg(third).arg(fourth);
    }
    QString own() const { return address(b, 77); }
    QString receiver() const { return address(b, 1); }
};

// The 8-letter PIN that names the address.
inline QString eightLetterPinFor(const QString& address) {
    const QStringList octets = address.split('.');
    std::int64_t x = 0;
    for (const QString& octet : octets)
        x = x * 256 + octet.toInt();
    std::int64_t v = 208827064576 - 1 - x;  // 26^8 - 1 - w, with w = x
    QString pin(8, 'A');
    for (int i = 7; i >= 0; --i) {
        pin[i] = QChar('A' + static_cast<int>(v % 26));
        v /= 26;
    }
    return pin;
}

// The 6-digit PIN that names the last two octets.
inline QString sixDigitPinFor(int third, int fourth) {
    return QStringLiteral("%1").arg(999999 - (third * 256 + fourth), 6, 10, QLatin1Char('0'));
}

inline QStringList commandWords(const QList<QByteArray>& messages) {
    QStringList words;
    for (const QByteArray& m : messages)
        words << QString::fromUtf8(m.left(m.indexOf('\r')));
    return words;
}

class HandshakeRig {
public:
    struct Options {
        bool withSearch = false;             // a search screen's handshake too, its screen shown
        ConnectWindows* windows = nullptr;   // the real windows (default: the recording fake)
        SessionStarter* sessions = nullptr;  // a real starter (default: the recording fake)
    };
    explicit HandshakeRig(const fake::HandshakeProfile& profile, bool withSearch = false)
        : HandshakeRig(profile, Options{withSearch}) {}
    HandshakeRig(const fake::HandshakeProfile& profile, const Options& options) {
        const bool withSearch = options.withSearch;
        KavoraGlobal::resetForTesting();
        KavoraGlobal::releaseSockets();
        FakeHostEnvironment host;
        host.addInterface(QStringLiteral("eth0"), {net.own()});
        host.addDefaultRoute(QStringLiteral("eth0"));
        host.install();
        fake::addHandshakeReplies(receiver.script(), profile);
        QString error;
        listening = receiver.listen(net.receiver(), 0, &error);
        NetworkPorts::current().command = receiver.port();

        ConnectHandshakeSeams seams;
        seams.windows = options.windows ? options.windows : &windows;
        seams.screen = &screen;
        seams.sessions = options.sessions ? options.sessions : &sessions;
        seams.handOver = &screen;
        seams.discoveredDevice = [this](const QString& address) {
            return listed && listed->mHostIp() == address ? listed : nullptr;
        };
        seams.isConnectWIFI = [] { return true; };
        list = std::make_unique<ConnectHandshake>(HandshakeScreenKind::DeviceList, seams);
        if (withSearch) {
            ConnectHandshakeSeams searchSeams;
            searchSeams.windows = seams.windows;
            searchSeams.screen = &searchScreen;
            search = std::make_unique<ConnectHandshake>(HandshakeScreenKind::Search, searchSeams);
            list->setSearchHandshake(search.get());
            screen.content = false;
        }
    }
    ~HandshakeRig() {
        list.reset();
        search.reset();
        KavoraGlobal::releaseSockets();
        test::spin(20);  // the released sockets end on the main thread
        KavoraGlobal::resetForTesting();
        restoreHostEnvironment();
        NetworkPorts::reset();
        Timings::reset();
    }

    // A receiver as the discovered list has it.
    DevicePtr listedReceiver(const QString& name, std::int64_t feature) const {
        auto device = std::make_shared<Device>();
        device->setMHostIp(net.receiver());
        device->setMDevicename(name);
        device->setMServer_features(feature);
        return device;
    }

    // The command words the receiver got, one list per connection in the order they opened.
    QList<QStringList> connections() const {
        QList<QStringList> out;
        for (int c = 1; c <= receiver.recording().connectionCount(); ++c)
            out << commandWords(receiver.recording().messages(c));
        return out;
    }

    LoopbackNet net;
    fake::FakeCommandPort receiver;
    bool listening = false;
    FakeConnectWindows windows;
    FakeHandshakeScreen screen, searchScreen;
    FakeSessionStarter sessions;
    DevicePtr listed;
    std::unique_ptr<ConnectHandshake> list, search;
};

}  // namespace kavora::test
