#include "fakereceiver/FakeCameraMonitorPort.h"

#include "fakereceiver/FakeTcpService.h"

namespace kavora::fake {

namespace {

constexpr char kAvailabilityCheck[] = "CameraAvailabilityCheck";

// A known command at the start is one message; bytes that can still become one wait; anything
// else is taken as it came.
qsizetype cutCommand(const QByteArray& pending) {
    for (const QByteArray& command : FakeCameraMonitorPort::commands()) {
        if (pending.startsWith(command)) return command.size();
        if (command.startsWith(pending)) return 0;
    }
    return pending.size();
}

}  // namespace

const QList<QByteArray>& FakeCameraMonitorPort::commands() {
    static const QList<QByteArray> known = {kAvailabilityCheck, "CameraStart\n1280x720",
                                            "CameraStop\r\n", "MicrophoneStart", "MicrophoneStop"};
    return known;
}

FakeCameraMonitorPort::FakeCameraMonitorPort()
    : FakeTcpPort(QStringLiteral("camera-monitor"), cutCommand) {}

void FakeCameraMonitorPort::setAvailabilityAnswer(const QByteArray& answer) {
    std::lock_guard guard(lock_);
    availability_ = answer;
}

void FakeCameraMonitorPort::answerCommands() {
    if (answering_.exchange(true)) return;
    ReplyRule rule;
    rule.reply = [this](const QByteArray& message) -> QByteArray {
        if (message != kAvailabilityCheck) return "OK";
        std::lock_guard guard(lock_);
        return availability_;
    };
    rule.description = QStringLiteral("answer commands");
    script().add(std::move(rule));
}

namespace {
class CameraMonitorPortService : public FakeTcpService {
public:
    CameraMonitorPortService()
        : FakeTcpService(QStringLiteral("camera-monitor"),
                         QStringLiteral("the second camera-control port (8600)"),
                         [] { return std::unique_ptr<FakeTcpPort>(new FakeCameraMonitorPort); }) {}

    void addOptions(QCommandLineParser& parser) override {
        FakeTcpService::addOptions(parser);
        parser.addOption({QStringLiteral("camera-monitor-available"),
                          QStringLiteral("Answer every command (after the --camera-monitor-reply "
                                         "rules): the availability check with this text (1: a "
                                         "camera, 0: none), the others with OK."),
                          QStringLiteral("answer")});
    }

    bool start(const QCommandLineParser& parser, const QString& address, QString* error) override {
        if (!FakeTcpService::start(parser, address, error)) return false;
        auto* monitor = static_cast<FakeCameraMonitorPort*>(port());
        if (!monitor || !parser.isSet(QStringLiteral("camera-monitor-available"))) return true;
        monitor->setAvailabilityAnswer(
            parser.value(QStringLiteral("camera-monitor-available")).toUtf8());
        monitor->answerCommands();
        return true;
    }
};
KAVORA_REGISTER_FAKE_SERVICE(CameraMonitorPortService);
}  // namespace

}  // namespace kavora::fake
