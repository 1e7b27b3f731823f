#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>

#include "core/InputLimits.h"
#include "core/LocalizedText.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "platform/UserDefaults.h"
#include "support/TestUtil.h"

using namespace kavora;

TEST(NetworkPorts, DefaultsAreTheProtocolValues) {
    const NetworkPorts p;
    struct Case {
        const char* name;
        int actual;
        int expected;
    };
    const Case cases[] = {
        {"discovery", p.discovery, 48689},
        {"command", p.command, 8121},
        {"sessionControl", p.sessionControl, 57395},
        {"directCast", p.directCast, 51060},
        {"authorization", p.authorization, 53000},
        {"receiverLog", p.receiverLog, 8000},
        {"fileServer", p.fileServer, 56000},
        {"mirrorControl", p.mirrorControl, 51040},
        {"mirrorStream", p.mirrorStream, 51030},
        {"remoteControl", p.remoteControl, 52020},
        {"localAudio", p.localAudio, 51064},
        {"inboundRtsp", p.inboundRtsp, 51040},
        {"inboundMirror", p.inboundMirror, 51030},
        {"byomControlFirst", p.byomControlFirst, 8700},
        {"byomControlSecond", p.byomControlSecond, 8600},
        {"virtualMicrophone", p.virtualMicrophone, 51063},
    };
    // EXPECT_EQ lets the loop run on after a mismatch, so one run reports all the wrong rows; the
    // name tells them apart, as the values alone would not (51040 and 51030 each occur twice).
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
    // Checked outside the table because it is text, while the table's columns hold int.
    EXPECT_EQ(p.discoveryDestination, "255.255.255.255");
}

// Every interval of the table with the protocol's value; a new entry needs its row here.
TEST(Timings, DefaultsAreTheProtocolValues) {
    const Timings t;
    struct Case {
        const char* name;
        std::int64_t actual;
        std::int64_t expected;
    };
    const Case cases[] = {
        // application core
        {"portCheckDelay", t.portCheckDelay, 1000},
        {"logRollInterval", t.logRollInterval, 86400000},
        {"quitFlushWait", t.quitFlushWait, 500},
        {"networkRecheck", t.networkRecheck, 3000},
        {"networkManagerCall", t.networkManagerCall, 2000},
        {"locationPoll", t.locationPoll, 1000},             // the permission, every second
        {"textFieldMouseDown", t.textFieldMouseDown, 100},  // a field's click, 0.1 s later
        {"locationTipDelay", t.locationTipDelay, 1000},
        // receiver sockets
        {"commandConnectTimeout", t.commandConnectTimeout, 3000},
        {"checkPasswordTimeout", t.checkPasswordTimeout, 6000},
        {"retiredSocketLinger", t.retiredSocketLinger, 10000},
        // discovery and connection
        {"discoveryInterval", t.discoveryInterval, 4000},
        {"discoveredAgeing", t.discoveredAgeing, 9000},
        {"connectNameTimer", t.connectNameTimer, 1200},
        {"discoveredListRefresh", t.discoveredListRefresh, 250},  // a storm: four tables a second
        // session
        {"sessionHeartbeat", t.sessionHeartbeat, 1000},
        {"directCastHeartbeat", t.directCastHeartbeat, 1000},
        {"pingTimeout", t.pingTimeout, 3000},
        {"pingPeriod", t.pingPeriod, 900},
        {"previewAfterKey", t.previewAfterKey, 500},
        {"byomStopDelay", t.byomStopDelay, 1000},
        {"interactionTipTimeout", t.interactionTipTimeout, 11000},
        {"authConnectTimeout", t.authConnectTimeout, 6000},
        // mirroring
        {"mirrorHeartbeat", t.mirrorHeartbeat, 1000},
        {"mirrorConnectTimeout", t.mirrorConnectTimeout, 4000},
        {"mirrorStreamConnectTimeout", t.mirrorStreamConnectTimeout, 6000},
        {"encoderRestartDelay", t.encoderRestartDelay, 50},
        {"keyboardViewerThrottle", t.keyboardViewerThrottle, 350},
        {"remoteControlConnectTimeout", t.remoteControlConnectTimeout, 6000},
        {"mirrorSetupTimeout", t.mirrorSetupTimeout, 10000},
        {"cursorSendInterval", t.cursorSendInterval, 16},
        // cast control
        {"previewSwapDelay", t.previewSwapDelay, 500},
        {"pauseAfterMiniaturize", t.pauseAfterMiniaturize, 200},
        {"pauseMiniaturizeFallback", t.pauseMiniaturizeFallback, 1000},
        // host preview
        {"previewFirstFrameCheck", t.previewFirstFrameCheck, 4000},
        {"previewFirstFrameCheckSafeMode", t.previewFirstFrameCheckSafeMode, 6000},
        {"snapshotRequestInterval", t.snapshotRequestInterval, 200},
        // camera bridge
        {"byomConnectTimeout", t.byomConnectTimeout, 3000},
        {"byomIoTimeout", t.byomIoTimeout, 3000},
        {"byomHeartbeat", t.byomHeartbeat, 1000},
        {"byomNap", t.byomNap, 100},
        {"byomAvailabilityCheck", t.byomAvailabilityCheck, 1500},
        {"receiveFileAnswer", t.receiveFileAnswer, 10000},
        {"receiverLogWindow", t.receiverLogWindow, 10000},
        {"receiverLogRequest", t.receiverLogRequest, 10000},
        {"receiverLogRetryPause", t.receiverLogRetryPause, 200},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
#define KAVORA_COUNT_TIMING(name, value) +1
    constexpr std::size_t kEntries = 0 KAVORA_TIMINGS(KAVORA_COUNT_TIMING);
#undef KAVORA_COUNT_TIMING
    EXPECT_EQ(std::size(cases), kEntries) << "an entry of the table has no row here";
}

// What the application holds and logs of receiver input, bounded by default.
TEST(InputLimits, DefaultsBoundEveryReader) {
    const InputLimits l;
    struct Case {
        const char* name;
        std::int64_t actual;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"commandUnreadBytes", l.commandUnreadBytes, 64 * 1024},  // read in the handshake only
        {"channelUnreadBytes", l.channelUnreadBytes, 4 * 1024 * 1024},
        {"mirrorControlUnreadBytes", l.mirrorControlUnreadBytes, 4 * 1024 * 1024},
        {"mirrorStreamUnreadBytes", l.mirrorStreamUnreadBytes, 64 * 1024},  // never read
        {"remoteControlUnreadBytes", l.remoteControlUnreadBytes, 1024 * 1024},
        {"logTextBytes", l.logTextBytes, 512},
        {"logFileBytes", l.logFileBytes, 10 * 1024 * 1024},
        {"logRepeatWindowMs", l.logRepeatWindowMs, 10000},
        {"discoveredReceivers", l.discoveredReceivers, 256},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
#define KAVORA_COUNT_LIMIT(name, value) +1
    constexpr std::size_t kEntries = 0 KAVORA_INPUT_LIMITS(KAVORA_COUNT_LIMIT);
#undef KAVORA_COUNT_LIMIT
    EXPECT_EQ(std::size(cases), kEntries) << "an entry of the table has no row here";
}

TEST(Tables, SettingsGroupsOverrideByFieldNameAndRejectNonsense) {
    test::TempDir dir;
    UserDefaults defaults(dir.file("d.ini"));
    defaults.setObject("NetworkPorts/command", 18121);
    defaults.setObject("NetworkPorts/sessionControl", 70000);  // not a port: ignored
    defaults.setObject("NetworkPorts/discoveryDestination", "127.0.0.2");
    defaults.setObject("Timings/sessionHeartbeat", 20);
    defaults.setObject("Timings/discoveryInterval", -5);  // ignored
    defaults.setObject("InputLimits/commandUnreadBytes", 4096);
    defaults.setObject("InputLimits/logTextBytes", 0);  // no limit at all is no choice: ignored
    InputLimits limits;
    limits.loadOverrides(defaults);
    EXPECT_EQ(limits.commandUnreadBytes, 4096);
    EXPECT_EQ(limits.logTextBytes, 512);
    NetworkPorts ports;
    ports.loadOverrides(defaults);
    Timings timings;
    timings.loadOverrides(defaults);
    EXPECT_EQ(ports.command, 18121);
    EXPECT_EQ(ports.sessionControl, 57395);
    EXPECT_EQ(ports.discoveryDestination, "127.0.0.2");
    EXPECT_EQ(timings.sessionHeartbeat, 20);
    EXPECT_EQ(timings.discoveryInterval, 4000);
}

TEST(LocalizedText, KnownKeysGiveTheirTextAndUnknownKeysThemselves) {
    EXPECT_EQ(localizedString("App_Title"), "Kavora");
    EXPECT_EQ(localizedString("No_Such_Key_Here"), "No_Such_Key_Here");
    // The lookup hands an unknown key back as its text, so its result alone does not show that the
    // entry is missing; this query does.
    EXPECT_FALSE(hasLocalizedString("No_Such_Key_Here"));
}
