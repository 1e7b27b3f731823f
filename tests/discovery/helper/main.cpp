// kavora-discovery-netns-helper: the two sides of the broadcast test, each run inside a network
// namespace that the test made ("ip netns exec"). "respond" answers discovery on every address
// of its namespace; "discover" runs the process-wide DevicesManager with its real settings (a
// broadcast to 255.255.255.255) and prints the first receiver it finds. Both refuse to run in
// the network namespace of the process that started them, so that nothing is ever broadcast on
// the machine's own network.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "discovery/DevicesManager.h"
#include "fakereceiver/FakeDiscoveryResponder.h"
#include "support/NetworkNamespace.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument("mode", "respond or discover");
    parser.addOption({"name", "Receiver name (respond).", "name", "Namespace Receiver"});
    parser.addOption({"features", "Feature word, hex (respond).", "hex", "340"});
    parser.addOption({"fps", "Frame rate, hex (respond).", "hex", "1e"});
    parser.addOption({"timeout-ms", "Give up after this long (discover).", "ms", "20000"});
    parser.process(app);
    const QStringList modes = parser.positionalArguments();
    if (modes.size() != 1) parser.showHelp(2);

    if (!kavora::test::inOwnNetworkNamespace()) {
        std::fprintf(stderr, "refusing to run outside a network namespace of its own\n");
        return 3;
    }

    if (modes[0] == "respond") {
        kavora::fake::FakeDiscoveryResponder responder;
        kavora::fake::FakeDiscoveryResponder::Script script;
        script.name = parser.value("name");
        script.features = parser.value("features");
        script.fps = parser.value("fps");
        responder.setScript(script);
        responder.setRequestObserver([](const kavora::fake::FakeDiscoveryResponder::Request& r) {
            std::printf("request from %s to %s\n", qPrintable(r.from.toString()),
                        qPrintable(r.to.toString()));
            std::fflush(stdout);
        });
        QString error;
        if (!responder.listen("0.0.0.0", 48689, &error)) {
            std::fprintf(stderr, "cannot listen: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("ready\n");
        std::fflush(stdout);
        return app.exec();
    }
    if (modes[0] == "discover") {
        kavora::DevicesManager& manager = kavora::DevicesManager::defaultManager();
        manager.StartSearch([&](kavora::DevicePtr device) {
            std::printf("found %s\t%s\t%lld\t%lld\n", qPrintable(device->mHostIp()),
                        qPrintable(device->mDevicename()),
                        static_cast<long long>(device->mServer_features()),
                        static_cast<long long>(device->mFps()));
            std::fflush(stdout);
            manager.StopSearch();
            app.exit(0);
        });
        QTimer::singleShot(parser.value("timeout-ms").toInt(), [&] { app.exit(1); });
        return app.exec();
    }
    parser.showHelp(2);
}
