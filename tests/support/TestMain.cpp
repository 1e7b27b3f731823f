// gtest main for every test executable: a QApplication on the offscreen platform (unless the
// environment chose one), and preferences and caches in a temporary home of this process, so
// that tests never touch the user's files and never see each other's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "core/KavoraGlobalSockets.h"
#include "core/Logger.h"
#include "platform/AsyncSocket.h"
#include "platform/linux/LinuxPlatform.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("KAVORA_KEEP_ENV")) {
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        qputenv("KAVORA_DEFAULTS_FILE", (home.path() + "/defaults.ini").toUtf8());
        // Nothing reaches the machine's system bus (its NetworkManager): tests bring their own.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS",
                ("unix:path=" + home.path() + "/no-system-bus").toUtf8());
    }
    QApplication app(argc, argv);
    // Quiet like the application; KAVORA_VERBOSE=1 shows every log line of a run.
    kavora::log::setTerminalVerbose(qEnvironmentVariable("KAVORA_VERBOSE") == "1");
    kavora::setHostEnvironment(kavora::makeLinuxHostEnvironment());  // as the application does
    const int result = RUN_ALL_TESTS();
    // As at the application's end: sockets finish while the event loop runs.
    kavora::KavoraGlobal::releaseSockets();
    kavora::AsyncSocket::waitForAllToEnd(2000);
    return result;
}
