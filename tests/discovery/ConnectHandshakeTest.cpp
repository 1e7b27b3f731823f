// The handshake's timers, socket errors, cancellations, the search screen's differences and the
// return after a session, against the fake receiver on loopback.
#include <gtest/gtest.h>

#include "HandshakeRig.h"
#include "core/KavoraGlobalDatabase.h"
#include "core/LocalizedText.h"
#include "discovery/ConnectNotifications.h"
#include "discovery/DevicesManager.h"
#include "fakereceiver/FakeHangingListener.h"
#include "platform/NotificationCenter.h"

using namespace kavora;
using namespace kavora::test;

namespace {

bool sessionOrWindow(HandshakeRig& rig) {
    return rig.sessions.started() > 0 || rig.windows.shown("fail:") || rig.windows.shown("warn:");
}

fake::HandshakeProfile profileWith(const char* feature, const QString& password = {}) {
    fake::HandshakeProfile profile;
    profile.feature = QString::fromLatin1(feature);
    profile.password = password;
    return profile;
}

QString tvWarningWithoutName() {
    return "warn:cast_forbidTv:" + localizedFormat("Master_ForbidTv", {QString()});
}

}  // namespace

// A typed address whose receiver does not answer within the name timer is looked up among the
// discovered receivers; one that is not listed has feature word 0 and is refused as a TV
// edition. The late answer changes nothing: its socket was replaced.
TEST(ConnectHandshakeTimers, TheNameTimerLooksTheAddressUpAmongTheDiscoveredReceivers) {
    for (const bool discovered : {true, false}) {
        SCOPED_TRACE(discovered ? "discovered" : "not discovered");
        fake::HandshakeProfile profile = profileWith("100");
        profile.holdServerInfo = true;  // answered once the name timer has decided
        HandshakeRig rig(profile);
        Timings::current().connectNameTimer = 30;
        if (discovered) rig.listed = rig.listedReceiver("Listed Room", 0x200100);
        rig.screen.field = rig.net.receiver();
        rig.list->packIpOrPinConnect();
        EXPECT_TRUE(rig.list->isNameTimerRunning());
        ASSERT_TRUE(test::waitUntil([&] { return sessionOrWindow(rig); }));
        if (discovered) {
            ASSERT_EQ(rig.sessions.started(), 1);
            EXPECT_EQ(rig.sessions.chosenAtStart[0]->mDevicename(), "Listed Room");
            EXPECT_EQ(rig.sessions.chosenAtStart[0], rig.listed);
            EXPECT_TRUE(KavoraGlobal::getIsSupportHostPreviewV2());  // the listed receiver's bit
        } else {
            EXPECT_EQ(rig.sessions.started(), 0);
            EXPECT_EQ(rig.windows.events.last(), tvWarningWithoutName());
            EXPECT_TRUE(KavoraGlobal::getIsTvVersion());
        }
        const QStringList windows = rig.windows.events;
        // The late answer arrives on the replaced socket and is heard by nobody.
        ASSERT_TRUE(test::waitUntil([&] {
            return rig.receiver.recording().messages(1).size() == 3 &&  // auth, asked, info
                   rig.receiver.heldCount() == 1;
        }));
        EXPECT_EQ(rig.receiver.releaseHeld(), 1);
        test::spin(50);
        EXPECT_EQ(rig.windows.events, windows);
        EXPECT_EQ(rig.sessions.started(), discovered ? 1 : 0);
    }
}

TEST(ConnectHandshakeTimers, AnAnswerInTimeStopsTheNameTimer) {
    HandshakeRig rig(profileWith("100"));
    rig.screen.field = rig.net.receiver();
    rig.list->packIpOrPinConnect();
    ASSERT_TRUE(test::waitUntil([&] { return rig.sessions.started() == 1; }));
    EXPECT_FALSE(rig.list->isNameTimerRunning());
}

// A 6-digit PIN names the last two octets only. When its address cannot be reached in time,
// the PIN is tried once more at .1 of this machine's own network, with the PIN as the password.
TEST(ConnectHandshakeTimers, ASixDigitPinThatTimesOutIsRetriedOnceOnTheOwnNetwork) {
    for (const bool fallbackAnswers : {true, false}) {
        SCOPED_TRACE(fallbackAnswers ? "the .1 receiver answers" : "the .1 address hangs too");
        const LoopbackNet net;
        const int third = net.b == 200 ? 201 : net.b + 1;
        const QString pin = sixDigitPinFor(third, 9);
        fake::HandshakeProfile profile = profileWith("100", pin);
        HandshakeRig rig(profile);
        ASSERT_TRUE(rig.listening);
        Timings::current().commandConnectTimeout = 300;
        fake::FakeHangingListener pinAddress, fallbackAddress;
        QString error;
        ASSERT_TRUE(pinAddress.listen(net.address(third, 9), rig.receiver.port(), &error))
            << error.toStdString();
        if (!fallbackAnswers) {
            rig.receiver.stop();
            ASSERT_TRUE(fallbackAddress.listen(net.receiver(), rig.receiver.port(), &error))
                << error.toStdString();
        }

        rig.screen.field = pin;
        rig.list->packIpOrPinConnect();
        ASSERT_TRUE(test::waitUntil([&] { return sessionOrWindow(rig); }, 10000));
        if (fallbackAnswers) {
            ASSERT_EQ(rig.sessions.started(), 1);
            EXPECT_EQ(rig.sessions.chosenAtStart[0]->mHostIp(), net.receiver());
            // No password question on the fallback: the PIN goes out as the password.
            EXPECT_EQ(rig.connections(),
                      (QList<QStringList>{{"auth", "getServerInfo"}, {"auth", "CHECKPASSWORD"}}));
            EXPECT_EQ(rig.receiver.recording().messages(2).at(1),
                      "CHECKPASSWORD\r\n" + pin.toUtf8() + "\r\n\r\n");
            EXPECT_EQ(rig.windows.events, (QStringList{"tip:showDev_ByPinConnect",
                                                       "tip:showDev_ByIpConnect", "closeTip"}));
        } else {
            EXPECT_EQ(rig.sessions.started(), 0);
            EXPECT_EQ(rig.windows.events,
                      (QStringList{"tip:showDev_ByPinConnect", "tip:showDev_ByIpConnect",
                                   "closeTip", "fail:ipOrPinConnect"}));
            EXPECT_FALSE(KavoraGlobal::getIsConnectByPin());
        }
        EXPECT_TRUE(KavoraGlobal::getConnectPin().isEmpty());
    }
}

TEST(ConnectHandshakeTimers, AnEightLetterPinThatTimesOutIsNotRetried) {
    const LoopbackNet net;
    const QString hanging = net.address(net.b == 200 ? 201 : net.b + 1, 9);
    HandshakeRig rig(profileWith("100"));
    Timings::current().commandConnectTimeout = 300;
    fake::FakeHangingListener listener;
    ASSERT_TRUE(listener.listen(hanging, rig.receiver.port()));
    rig.screen.field = eightLetterPinFor(hanging);
    ASSERT_EQ(PinCode().eightCharPinToIP(rig.screen.field), hanging);
    rig.list->packIpOrPinConnect();
    ASSERT_TRUE(test::waitUntil([&] { return sessionOrWindow(rig); }, 10000));
    EXPECT_EQ(rig.windows.events,
              (QStringList{"tip:showDev_ByPinConnect", "closeTip", "fail:ipOrPinConnect"}));
    test::spin(200);
    EXPECT_EQ(rig.receiver.recording().connectionCount(), 0);
}

// Socket errors go by their meaning: refused, closed by the receiver and not reachable in time
// end in the failure tip of the address; a silent receiver leaves the connecting tip up for a
// PIN (no name timer) and is refused as a TV edition for an address (name timer, not listed).
TEST(ConnectHandshakeErrors, ByTheirMeaning) {
    enum class Receiver { Refuses, ClosesAtOnce, Silent };
    struct Case {
        Receiver receiver;
        bool byPin;
        QStringList windows;
    };
    const Case cases[] = {
        {Receiver::Refuses, false, {"tip:showDev_ByIpConnect", "closeTip", "fail:ipOrPinConnect"}},
        {Receiver::Refuses, true, {"tip:showDev_ByPinConnect", "closeTip", "fail:ipOrPinConnect"}},
        {Receiver::ClosesAtOnce,
         false,
         {"tip:showDev_ByIpConnect", "closeTip", "fail:ipOrPinConnect"}},
        {Receiver::ClosesAtOnce,
         true,
         {"tip:showDev_ByPinConnect", "closeTip", "fail:ipOrPinConnect"}},
        {Receiver::Silent, false, {"tip:showDev_ByIpConnect", "closeTip", tvWarningWithoutName()}},
        {Receiver::Silent, true, {"tip:showDev_ByPinConnect"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.receiver) << (c.byPin ? " pin" : " ip"));
        HandshakeRig rig(profileWith("100"));
        Timings::current().connectNameTimer = 150;
        if (c.receiver == Receiver::Refuses) rig.receiver.stop();
        if (c.receiver == Receiver::ClosesAtOnce) {
            rig.receiver.script().clear();
            rig.receiver.script().add(fake::closeOnConnect());
        }
        if (c.receiver == Receiver::Silent) rig.receiver.script().setSilent(true);
        rig.screen.field = c.byPin ? eightLetterPinFor(rig.net.receiver()) : rig.net.receiver();
        rig.list->packIpOrPinConnect();
        // The silent receiver of a PIN never ends the attempt: a short look is enough there.
        test::waitUntil([&] { return sessionOrWindow(rig); }, c.windows.size() > 1 ? 10000 : 500);
        EXPECT_EQ(rig.windows.events, c.windows);
        EXPECT_EQ(rig.sessions.started(), 0);
    }
}

TEST(ConnectHandshakeErrors, NoSocketShowsTheTimeoutTipOnTheListScreenOnly) {
    for (const auto kind : {HandshakeScreenKind::DeviceList, HandshakeScreenKind::Search}) {
        HandshakeRig rig(profileWith("100"));
        FakeConnectWindows windows;
        FakeHandshakeScreen screen;
        ConnectHandshakeSeams seams;
        seams.windows = &windows;
        seams.screen = &screen;
        seams.createSocket = [](const QString&, std::int64_t, AsyncSocketDelegate*) {
            return KavoraGlobal::SocketPtr();
        };
        ConnectHandshake handshake(kind, seams);
        screen.field = rig.net.receiver();
        handshake.packIpOrPinConnect();
        const QString tip = kind == HandshakeScreenKind::DeviceList ? "tip:showDev_ByIpConnect"
                                                                    : "tip:searchDev_ByIpConnect";
        EXPECT_EQ(windows.events, kind == HandshakeScreenKind::DeviceList
                                      ? QStringList({"timeout", tip})
                                      : QStringList({tip}));
        EXPECT_FALSE(handshake.isNameTimerRunning());
        EXPECT_TRUE(windows.tipVisible);  // until Cancel
    }
}

// What the user typed into the field for one attempt never goes out as the next attempt's
// password: a PIN attempt whose password was refused leaves its PIN flag set.
TEST(ConnectHandshakeFlags, AnAddressAfterARefusedPinAsksForThePassword) {
    HandshakeRig rig(profileWith("140", QStringLiteral("SECRET")));
    rig.screen.field = eightLetterPinFor(rig.net.receiver());
    rig.list->packIpOrPinConnect();
    ASSERT_TRUE(test::waitUntil([&] { return rig.windows.shown("fail:pinCheckFail"); }));
    EXPECT_TRUE(KavoraGlobal::getIsConnectByPin());

    rig.windows.events.clear();
    rig.screen.field = rig.net.receiver();
    rig.list->packIpOrPinConnect();
    ASSERT_TRUE(test::waitUntil([&] { return rig.windows.pinVisible; }));
    // Nothing but the authorization on the socket of the password check.
    test::waitUntil([&] { return !rig.connections().value(3).isEmpty(); });
    test::spin(50);
    EXPECT_EQ(rig.connections().value(3), QStringList{"auth"});
    rig.windows.confirmPassword(QStringLiteral("SECRET"));
    ASSERT_TRUE(test::waitUntil([&] { return rig.sessions.started() == 1; }));
}

// Receivers whose names hold the reply texts connect as any other.
TEST(ConnectHandshakeReplies, NamesAreNeverReadAsReplies) {
    for (const char* name : {"Failed-over Room", "success story", "configed password"}) {
        SCOPED_TRACE(name);
        fake::HandshakeProfile profile = profileWith("140", QStringLiteral("SECRET"));
        profile.name = QString::fromUtf8(name);
        HandshakeRig rig(profile);
        rig.screen.field = rig.net.receiver();
        rig.list->packIpOrPinConnect();
        ASSERT_TRUE(test::waitUntil([&] { return rig.windows.pinVisible; }));
        test::spin(50);
        EXPECT_EQ(rig.sessions.started(), 0);
        EXPECT_EQ(rig.windows.events.last(),
                  "password:" + localizedFormat("EnterPin_TipTittle", {QString::fromUtf8(name)}));
        rig.windows.confirmPassword(QStringLiteral("SECRET"));
        ASSERT_TRUE(test::waitUntil([&] { return rig.sessions.started() == 1; }));
        EXPECT_EQ(rig.sessions.chosenAtStart[0]->mDevicename(), name);
    }
}

TEST(ConnectHandshakeReplies, AnAnswerInSeveralSegmentsIsPutTogether) {
    for (const int pieces : {2, 5}) {
        fake::HandshakeProfile profile = profileWith("100");
        profile.serverInfoPieces = pieces;
        profile.pieceGapMs = 40;
        HandshakeRig rig(profile);
        rig.screen.field = eightLetterPinFor(rig.net.receiver());
        rig.list->packIpOrPinConnect();
        ASSERT_TRUE(test::waitUntil([&] { return sessionOrWindow(rig); }));
        EXPECT_EQ(rig.sessions.started(), 1) << pieces;
    }
}

// Replies after the attempt has ended belong to nothing: a second name answer on the session's
// socket, or the lines behind a refusal in the same read.
TEST(ConnectHandshakeReplies, RepliesOutsideAnAttemptAreIgnored) {
    HandshakeRig rig(profileWith("100"));
    rig.screen.field = rig.net.receiver();
    rig.list->packIpOrPinConnect();
    ASSERT_TRUE(test::waitUntil([&] { return rig.sessions.started() == 1; }));
    // The asking connection and the session's.
    ASSERT_TRUE(test::waitUntil([&] { return rig.receiver.recording().connectionCount() == 2; }));
    rig.receiver.sendToAll(fake::serverInfoAnswer(fake::HandshakeProfile{}) + "success\r\n");
    test::spin(200);
    EXPECT_EQ(rig.sessions.started(), 1);
    EXPECT_EQ(rig.receiver.recording().connectionCount(), 2);
    // Nor does the receiver closing the session's socket while the list shows.
    rig.screen.content = true;
    rig.receiver.closeAll();
    test::spin(200);
    EXPECT_FALSE(rig.windows.shown("fail:"));

    // A TV edition refused, with a password line behind it in the same read.
    fake::HandshakeProfile tv = profileWith("0");
    tv.answerServerInfo = false;
    HandshakeRig refused(tv);
    refused.receiver.script().add(fake::replyWith(
        fake::startsWith("getServerInfo"),
        fake::serverInfoAnswer(tv) + "configed password\r\n" + fake::serverInfoAnswer(tv)));
    refused.screen.field = eightLetterPinFor(refused.net.receiver());
    refused.list->packIpOrPinConnect();
    ASSERT_TRUE(test::waitUntil([&] { return refused.windows.shown("warn:"); }));
    test::spin(100);
    EXPECT_EQ(refused.windows.events.filter("warn:").size(), 1);
    EXPECT_FALSE(refused.list->ipDeviceHasPasw());
    EXPECT_FALSE(refused.list->isAttemptRunning());
}

// A listed receiver of the Telm variant is asked for its product type on a socket of its own.
TEST(ConnectHandshakeReplies, TheTelmVariantsProductType) {
    struct Case {
        const char* productType;
        std::int64_t version;
        bool session;
        QStringList windows;
    };
    const Case cases[] = {
        {"B2B", 2, true, {}},
        {"B2C", 1, false, {"warn:cast_forbidTvB2C:" + localizedString("Master_ForbidTvB2C")}},
        {"", 0, false, {}},  // an answer without one ends the attempt; it is not asked again
        {"X1", 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.productType);
        fake::HandshakeProfile profile = profileWith("1000100");
        profile.productType = QString::fromLatin1(c.productType);
        HandshakeRig rig(profile);
        KavoraGlobal::setIsWindowReceiver(true);  // left by an earlier receiver
        KavoraGlobal::setIsAutoConnect(true);     // left by the automatic connection
        rig.list->connectFromList(rig.listedReceiver("Kavora Room", 0x1000100));
        ASSERT_TRUE(test::waitUntil(
            [&] { return !rig.list->isAttemptRunning() || rig.sessions.started() > 0; }));
        test::spin(100);
        EXPECT_EQ(rig.sessions.started(), c.session ? 1 : 0);
        EXPECT_EQ(rig.windows.events, c.windows);
        EXPECT_EQ(KavoraGlobal::getTelmAtvVersion(), c.version);
        EXPECT_FALSE(KavoraGlobal::getIsWindowReceiver());
        EXPECT_FALSE(KavoraGlobal::getIsAutoConnect());  // the user chose this one
        int asked = 0;
        for (const QStringList& words : rig.connections())
            asked += words.count("getServerInfo");
        EXPECT_EQ(asked, 1);
    }
}

// One read with the password line and then the name: the password step follows although the
// feature word does not ask for it.
TEST(ConnectHandshakeReplies, APasswordLineBeforeTheNameInOneRead) {
    fake::HandshakeProfile profile = profileWith("100", QStringLiteral("SECRET"));
    profile.answerServerInfo = false;
    HandshakeRig rig(profile);
    rig.receiver.script().add(
        fake::replyWith(fake::startsWith("getServerInfo"),
                        "configed password\r\n" + fake::serverInfoAnswer(profile)));
    rig.screen.field = rig.net.receiver();
    rig.list->packIpOrPinConnect();
    ASSERT_TRUE(test::waitUntil([&] { return rig.windows.pinVisible; }));
}

TEST(ConnectHandshakeCancel, CancelStopsTheNameTimer) {
    fake::HandshakeProfile profile = profileWith("100");
    profile.answerServerInfo = false;
    HandshakeRig rig(profile);
    Timings::current().connectNameTimer = 40;
    rig.screen.field = rig.net.receiver();
    rig.list->packIpOrPinConnect();
    ASSERT_TRUE(test::waitUntil([&] { return rig.list->isSocketConnectSucceed(); }));
    ASSERT_TRUE(rig.list->isNameTimerRunning());
    rig.windows.pressTipCancel();
    EXPECT_TRUE(rig.list->isCancelConnectByIp());
    EXPECT_FALSE(rig.list->isNameTimerRunning());
    test::spin(static_cast<int>(3 * Timings::current().connectNameTimer));  // it would have fired
    EXPECT_EQ(rig.windows.events, (QStringList{"tip:showDev_ByIpConnect", "closeTip"}));
    // The tip's close dropped the asking socket.
    EXPECT_EQ(rig.list->openedCommandSocket()->delegate(), nullptr);
}

// A PIN's password check runs under the connecting tip; after its Cancel the answer shows no
// window, and a confirmation ends the attempt.
TEST(ConnectHandshakeCancel, AnswersAfterThePinAttemptWasCancelled) {
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "success" : "failed");
        const QString pin = eightLetterPinFor(LoopbackNet().receiver());
        fake::HandshakeProfile profile = profileWith("140", accepted ? pin : QStringLiteral("X"));
        profile.holdCheckPassword = true;  // the answer comes after the Cancel
        HandshakeRig rig(profile);
        rig.screen.field = pin;
        rig.list->packIpOrPinConnect();
        ASSERT_TRUE(test::waitUntil([&] { return rig.list->isPassConnect(); }));
        rig.windows.pressTipCancel();
        EXPECT_TRUE(rig.list->isCancelConnectByPin());
        ASSERT_TRUE(test::waitUntil([&] { return rig.receiver.heldCount() == 1; }));
        EXPECT_EQ(rig.receiver.releaseHeld(), 1);
        if (accepted) {
            ASSERT_TRUE(test::waitUntil([&] { return !rig.list->isAttemptRunning(); }));
        } else {
            test::spin(100);
        }
        EXPECT_EQ(rig.sessions.started(), 0);
        EXPECT_EQ(rig.windows.events, (QStringList{"tip:showDev_ByPinConnect", "closeTip"}));
        if (accepted) {  // the confirmation found the flag and reset everything
            EXPECT_FALSE(rig.list->isAttemptRunning());
            EXPECT_FALSE(KavoraGlobal::getChoseDevice());
            EXPECT_FALSE(KavoraGlobal::getIsConnectByPin());
        }
    }
}

TEST(ConnectHandshakeCancel, ThePasswordWindowsCancelEndsTheAttempt) {
    HandshakeRig rig(profileWith("140", QStringLiteral("SECRET")));
    rig.screen.field = rig.net.receiver();
    rig.list->packIpOrPinConnect();
    ASSERT_TRUE(test::waitUntil([&] { return rig.windows.pinVisible; }));
    EXPECT_TRUE(KavoraGlobal::getTempChoseDevice());
    rig.windows.cancelPassword();
    EXPECT_FALSE(rig.list->isAttemptRunning());
    EXPECT_FALSE(KavoraGlobal::getTempChoseDevice());
    // A late "success" (a receiver's mistake) confirms nothing.
    rig.receiver.sendToAll("success\r\n");
    test::spin(200);
    EXPECT_EQ(rig.sessions.started(), 0);
}

// The search screen: no product type, no receiver checks for a receiver without a name, and
// the list screen confirms what it hands over.
TEST(ConnectHandshakeSearch, HandsTheReceiverToTheListScreen) {
    struct Case {
        const char* feature;
        const char* productType;
        bool lateAnswer;  // the name timer runs out before the answer: no name
        bool session;
    };
    const Case cases[] = {
        {"100", "", false, true},
        {"1000100", "B2C", false, true},  // a product type is no reply here
        {"0", "", true, true},            // no name: neither refused as a TV edition
        {"0", "", false, false},          // named: refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.feature << " " << c.productType << c.lateAnswer);
        fake::HandshakeProfile profile = profileWith(c.feature);
        profile.productType = QString::fromLatin1(c.productType);
        profile.holdServerInfo = c.lateAnswer;
        HandshakeRig rig(profile, true);
        if (c.lateAnswer) Timings::current().connectNameTimer = 30;  // else an answer in time
        rig.list->showDev_cancelButtonClickOperator(true);           // left from an ended attempt
        rig.searchScreen.field = rig.net.receiver();
        rig.search->packIpOrPinConnect();
        ASSERT_TRUE(test::waitUntil([&] { return sessionOrWindow(rig); }));
        EXPECT_EQ(rig.sessions.started(), c.session ? 1 : 0);
        EXPECT_EQ(rig.windows.events.first(), "tip:searchDev_ByIpConnect");
        if (c.session) {
            // The session ends at the list screen.
            rig.sessions.sessions[0]->cast_disConnectOperator();
            EXPECT_TRUE(rig.screen.events.contains("netTip"));
            EXPECT_FALSE(rig.search->isAttemptRunning());
            EXPECT_TRUE(rig.searchScreen.field.isEmpty());
            EXPECT_EQ(KavoraGlobal::getTelmAtvVersion(), 0);
        }
    }
}

TEST(ConnectHandshakeSession, TheReturnAfterASession) {
    for (const bool listed : {true, false}) {
        HandshakeRig rig(profileWith("100"), true);
        rig.screen.content = true;
        rig.screen.listed = listed;
        rig.screen.field = rig.net.receiver();
        rig.list->packIpOrPinConnect();
        ASSERT_TRUE(test::waitUntil([&] { return rig.sessions.started() == 1; }));
        EXPECT_TRUE(rig.sessions.sessions[0]->loaded);
        EXPECT_TRUE(rig.screen.events.contains("stopSearch"));
        // A receiver reached by a typed address is remembered for the suggestions.
        ASSERT_EQ(KavoraGlobal::db_selectAll_connectByIp().size(), 1u);
        EXPECT_EQ(KavoraGlobal::db_selectAll_connectByIp()[0].deviceIp, rig.net.receiver());

        rig.screen.events.clear();
        rig.search->setIsSocketConnectSucceed(true);
        KavoraGlobal::setIsSafeMode(true);
        rig.sessions.sessions[0]->cast_disConnectOperator();
        EXPECT_EQ(rig.screen.events,
                  (QStringList{"hideEmptyTip", "netTip", "startSearch", listed ? "list" : "search",
                               "stopSearch", "startSearch"}));
        EXPECT_FALSE(KavoraGlobal::getIsConnecting());
        EXPECT_FALSE(KavoraGlobal::getIsConnectByIp());
        EXPECT_FALSE(KavoraGlobal::getIsSafeMode());
        EXPECT_FALSE(rig.search->isSocketConnectSucceed());
        EXPECT_EQ(KavoraGlobal::getCommandSocket()->delegate(), nullptr);
        EXPECT_TRUE(KavoraGlobal::db_selectByIp(rig.net.receiver()).has_value());
    }
}

TEST(ConnectHandshakeSession, AConnectionFromTheHistoryScreenStopsItsDiscovery) {
    HandshakeRig rig(profileWith("100"));
    int stops = 0;
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(kHistoryDeviceStopSearch, &owner,
                                                    [&](const Notification&) { ++stops; });
    DevicesManager historyManager(false, 0);
    rig.list->connectOperator(rig.listedReceiver("Kavora Room", 0x100), &historyManager);
    ASSERT_EQ(rig.sessions.started(), 1);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(rig.screen.events.contains("stopSearch"));
}

// The history screen's marker lasts only while that screen has the window: after a failed
// attempt from it and Back, the next connection from the list stops the list's own discovery
// (whose ageing would otherwise run on during the session).
TEST(ConnectHandshakeSession, AfterTheHistoryScreenHandsBackTheListsDiscoveryIsStopped) {
    HandshakeRig rig(profileWith("100"));
    int historyStops = 0;
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(kHistoryDeviceStopSearch, &owner,
                                                    [&](const Notification&) { ++historyStops; });
    DevicesManager historyManager(false, 0);
    // Without the full-edition bit: refused as a TV edition.
    rig.list->connectOperator(rig.listedReceiver("Kavora TV", 0), &historyManager);
    ASSERT_TRUE(test::waitUntil([&] { return !rig.list->isAttemptRunning(); }, 10000));
    EXPECT_EQ(rig.sessions.started(), 0);

    rig.list->historyScreenHandedBack();
    rig.screen.events.clear();
    rig.list->connectFromList(rig.listedReceiver("Kavora Room", 0x100));
    ASSERT_TRUE(test::waitUntil([&] { return rig.sessions.started() == 1; }, 10000));
    EXPECT_EQ(historyStops, 0);
    EXPECT_TRUE(rig.screen.events.contains("stopSearch"))
        << rig.screen.events.join(", ").toStdString();
}

// A refused PIN leaves its failure tip up; a session that starts meanwhile closes it, and the
// refused attempt's socket, which the receiver closes afterwards, opens no tip over the session.
TEST(ConnectHandshakeSession, AFailedAttemptsTipsNeverCoverTheSessionThatStarts) {
    HandshakeRig rig(profileWith("140", QStringLiteral("SECRET")));
    rig.screen.field = eightLetterPinFor(rig.net.receiver());
    rig.list->packIpOrPinConnect();
    ASSERT_TRUE(test::waitUntil([&] { return rig.windows.shown("fail:pinCheckFail"); }));
    const int refusedConnections = rig.receiver.recording().connectionCount();
    ASSERT_GE(refusedConnections, 1);

    rig.list->connectFromList(rig.listedReceiver("Kavora Room", 0x100));
    ASSERT_EQ(rig.sessions.started(), 1);
    EXPECT_TRUE(rig.windows.events.contains("closeFailureTips"));
    EXPECT_FALSE(rig.list->isAttemptRunning());

    rig.windows.events.clear();
    rig.screen.content = true;  // even where the list screen still showed
    for (int c = 1; c <= refusedConnections; ++c)
        rig.receiver.close(c);
    test::spin(300);
    EXPECT_EQ(rig.windows.events, QStringList()) << rig.windows.events.join(", ").toStdString();
}
