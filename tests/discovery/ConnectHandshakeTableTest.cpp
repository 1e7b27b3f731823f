// Every way of starting a connection against every kind of receiver, over real sockets to the
// fake receiver: what reaches the receiver on each connection, which windows the user sees,
// and whether the session starts. Connections that closed before sending anything are left
// out.
#include <gtest/gtest.h>

#include "HandshakeRig.h"
#include "core/LocalizedText.h"
#include "core/TextHelpers.h"

using namespace kavora;
using namespace kavora::test;

namespace {

enum class Start { Row, Ip, EightLetterPin, SixDigitPin, Suggestion };

const char* startName(Start start) {
    switch (start) {
        case Start::Row:
            return "row";
        case Start::Ip:
            return "ip";
        case Start::EightLetterPin:
            return "8-letter pin";
        case Start::SixDigitPin:
            return "6-digit pin";
        case Start::Suggestion:
            return "suggestion";
    }
    return "";
}

const QByteArray kAuth = "auth\r\nsdcard 56000 tapirus\r\n\r\n";
const QByteArray kAskPassword = "GETPASSWORDCONFIG\r\nkavora\r\n\r\n";
const QByteArray kServerInfo = "getServerInfo\r\n1\r\n\r\n";
QByteArray checkPassword(const QString& password) {
    return "CHECKPASSWORD\r\n" + password.toUtf8() + "\r\n\r\n";
}

struct Expected {
    QList<QByteArray> connections;  // every byte, per connection in the order they opened
    QStringList windows;
    bool session = false;
};

// What the handshake must do, read off the feature word's bits: Windows receivers (bit 9) are
// used whatever bit 8 says; otherwise bit 8 clear is a TV edition and refused; a listed
// receiver with bit 24 is asked for its product type on a third connection; a password is
// asked when bit 6 is set or, for a receiver that was asked, when it has one configured; a PIN
// is its own password, any other start asks the user in the password window.
Expected expectedFor(Start start, std::int64_t feature, bool configured, bool accepted,
                     const QString& typed) {
    const bool asked = start != Start::Row;
    const bool pin = start == Start::EightLetterPin || start == Start::SixDigitPin;
    const bool windows = featureBit(feature, FeatureBit::kWindowsReceiver);
    const bool tv = !windows && !featureBit(feature, FeatureBit::kFullReceiver);
    const bool telm = !asked && !tv && !windows && featureBit(feature, FeatureBit::kTelmVariant);
    const bool password =
        !tv && (featureBit(feature, FeatureBit::kPasswordRequired) || (asked && configured));

    Expected e;
    e.session = !tv && (!password || accepted);
    if (asked) e.connections << kAuth + kAskPassword + kServerInfo;
    const QByteArray check = password ? checkPassword(typed) : QByteArray();
    // The Telm variant's product-type socket replaces the checking socket while that one still
    // connects: the checking socket sends its authorization once connected, and closes. The
    // product-type socket is sent none, and it carries the password check.
    if (telm)
        e.connections << kAuth << kServerInfo + check;
    else
        e.connections << kAuth + check;

    if (asked) e.windows << (pin ? "tip:showDev_ByPinConnect" : "tip:showDev_ByIpConnect");
    if (tv) {
        if (asked) e.windows << "closeTip";
        e.windows << "warn:cast_forbidTv:" +
                         localizedFormat("Master_ForbidTv", {QStringLiteral("Kavora Room")});
        return e;
    }
    if (!password || pin) {
        if (asked) e.windows << "closeTip";
    } else {
        if (asked) e.windows << "closeTip";
        e.windows << "password:" +
                         localizedFormat("EnterPin_TipTittle", {QStringLiteral("Kavora Room")});
    }
    if (password && !accepted)
        e.windows << "fail:pinCheckFail"
                  << "failTitleHidden";
    return e;
}

}  // namespace

TEST(ConnectHandshakeTable, EveryStartAgainstEveryReceiver) {
    const Start starts[] = {Start::Row, Start::Ip, Start::EightLetterPin, Start::SixDigitPin,
                            Start::Suggestion};
    const char* features[] = {"100", "140", "200", "0", "1000100"};
    for (const Start start : starts) {
        for (const char* featureText : features) {
            for (const bool configured : {false, true}) {
                for (const bool accepted : {true, false}) {
                    SCOPED_TRACE(testing::Message()
                                 << startName(start) << ", feature " << featureText
                                 << (configured ? ", password configured" : ", no password")
                                 << (accepted ? ", accepted" : ", refused"));
                    const std::int64_t feature = KavoraGlobal::numberWithHexString(featureText);
                    const LoopbackNet net;
                    QString typed = QStringLiteral("SECRET");
                    if (start == Start::EightLetterPin) typed = eightLetterPinFor(net.receiver());
                    if (start == Start::SixDigitPin) typed = sixDigitPinFor(net.b, 1);

                    fake::HandshakeProfile profile;
                    profile.feature = QString::fromLatin1(featureText);
                    profile.passwordConfigured = configured;
                    profile.password = accepted ? typed : QStringLiteral("OTHER");
                    if (featureBit(feature, FeatureBit::kTelmVariant))
                        profile.productType = QStringLiteral("B2B");
                    HandshakeRig rig(profile);
                    ASSERT_TRUE(rig.listening);

                    switch (start) {
                        case Start::Row:
                            rig.list->connectFromList(rig.listedReceiver("Kavora Room", feature));
                            break;
                        case Start::Ip:
                            rig.screen.field = net.receiver();
                            rig.list->packIpOrPinConnect();
                            break;
                        case Start::EightLetterPin:
                        case Start::SixDigitPin:
                            rig.screen.field = typed;
                            rig.list->packIpOrPinConnect();
                            break;
                        case Start::Suggestion:
                            rig.list->connectBySuggestion(net.receiver());
                            EXPECT_EQ(rig.screen.field, net.receiver());
                            break;
                    }
                    auto ended = [&] {
                        return rig.sessions.started() > 0 || rig.windows.shown("fail:") ||
                               rig.windows.shown("warn:");
                    };
                    ASSERT_TRUE(test::waitUntil([&] { return ended() || rig.windows.pinVisible; }));
                    if (rig.windows.pinVisible) {
                        rig.windows.confirmPassword(typed);
                        ASSERT_TRUE(test::waitUntil(ended));
                    }

                    const Expected e = expectedFor(start, feature, configured, accepted, typed);
                    auto received = [&] {
                        QList<QByteArray> out;
                        for (int c = 1; c <= rig.receiver.recording().connectionCount(); ++c)
                            if (!rig.receiver.recording().bytes(c).isEmpty())
                                out << rig.receiver.recording().bytes(c);
                        return out;
                    };
                    test::waitUntil([&] { return received() == e.connections; }, 3000);
                    EXPECT_EQ(received(), e.connections);
                    EXPECT_EQ(rig.windows.events, e.windows);
                    EXPECT_EQ(rig.sessions.started(), e.session ? 1 : 0);
                    if (e.session) {
                        const DevicePtr chosen = rig.sessions.chosenAtStart.at(0);
                        ASSERT_TRUE(chosen);
                        EXPECT_EQ(chosen->mHostIp(), net.receiver());
                        EXPECT_EQ(chosen->mDevicename(), "Kavora Room");
                        EXPECT_TRUE(KavoraGlobal::getIsConnecting());
                        EXPECT_TRUE(rig.sessions.sessions[0]->delegate);
                    }
                    EXPECT_FALSE(rig.list->isAttemptRunning() && e.session);
                }
            }
        }
    }
}
