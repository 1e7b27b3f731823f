// kavora-fake-receiver: plays the receiver's side of the protocols on a loopback address, for
// trying the sender without a receiver. Every protocol piece adds its own options.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "fakereceiver/FakeService.h"

// Services must add their options before the command line is processed, since an unknown option
// ends the program there. Exit code 2 means an address that was refused, 1 a service that did not
// start.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("kavora-fake-receiver");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Plays a Kavora receiver on a loopback address: answers the sender's protocols as "
        "scripted by the options below and prints what it receives.");
    parser.addHelpOption();
    parser.addOption(
        {"address", "Loopback address to listen on (127.0.0.0/8).", "ip", "127.0.0.1"});

    // Declared after app, so the services live through the event loop and are destroyed before the
    // application object.
    std::vector<std::unique_ptr<kavora::fake::FakeService>> services;
    for (const auto& factory : kavora::fake::fakeServiceFactories()) {
        services.push_back(factory());
        services.back()->addOptions(parser);
    }
    parser.process(app);

    const QString address = parser.value("address");
    if (!address.startsWith("127.")) {
        std::fprintf(stderr, "the fake receiver listens on loopback addresses only\n");
        return 2;
    }
    for (auto& service : services) {
        QString error;
        // The first failure ends the program, and returning also destroys the services already
        // started.
        if (!service->start(parser, address, &error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(service->name()), qPrintable(error));
            return 1;
        }
    }
    return app.exec();
}
