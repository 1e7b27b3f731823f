#include "fakereceiver/FakeTcpService.h"

#include <cstdio>

namespace kavora::fake {

FakeTcpService::FakeTcpService(QString name, QString description,
                               std::function<std::unique_ptr<FakeTcpPort>()> makePort)
    : name_(std::move(name)),
      description_(std::move(description)),
      makePort_(std::move(makePort)) {}

void FakeTcpService::addOptions(QCommandLineParser& parser) {
    parser.addOption(
        {option("-port"),
         QStringLiteral("Play %1 on this TCP port (0: any free port, printed); off when not given.")
             .arg(description_),
         QStringLiteral("port")});
    parser.addOption(
        {option("-reply"),
         QStringLiteral("Answer on the %1 port by the rule PATTERN=>REPLY[=>close|reset]: "
                        "PATTERN is a regular expression searched in each message "
                        "(@connect: when a connection opens), REPLY the bytes to "
                        "send with the escapes \\r \\n \\t \\\\ \\xHH. Repeatable; "
                        "the first rule that matches answers.")
             .arg(name_),
         QStringLiteral("rule")});
    parser.addOption(
        {option("-silent"),
         QStringLiteral("Record what the %1 port receives, never answer.").arg(name_)});
}

bool FakeTcpService::start(const QCommandLineParser& parser, const QString& address,
                           QString* error) {
    if (!parser.isSet(option("-port"))) return true;
    bool ok = false;
    const uint number = parser.value(option("-port")).toUInt(&ok);
    // Text that is no unsigned number fails the conversion; 70000 converts but would be cut short
    // by the cast to quint16 below, so it is refused here.
    if (!ok || number > 65535) {
        *error = QStringLiteral("not a port: %1").arg(parser.value(option("-port")));
        return false;
    }
    port_ = makePort_();
    // Rules are added in command-line order, which decides which one answers first. Rules, silence
    // and observer are all in place before listen(), so even the first connection meets the
    // complete script.
    for (const QString& text : parser.values(option("-reply"))) {
        std::optional<ReplyRule> rule = ReplyScript::parse(text, error);
        if (!rule) return false;
        port_->script().add(std::move(*rule));
    }
    port_->script().setSilent(parser.isSet(option("-silent")));
    // The observer runs on the port's thread and owns this copy, so it does not depend on the
    // service object.
    const QString name = name_;
    port_->setObserver([name](int connection, const QByteArray& message) {
        std::printf("%s #%d <- %s\n", qPrintable(name), connection,
                    qPrintable(escapeBytes(message)));
        std::fflush(stdout);
    });
    if (!port_->listen(address, static_cast<quint16>(number), error)) return false;
    // Asks the port for its number, since with 0 the argument does not tell it. The flush lets a
    // reader on a pipe see the line at once.
    std::printf("%s: listening on %s:%u\n", qPrintable(name_), qPrintable(address), port_->port());
    std::fflush(stdout);
    return true;
}

}  // namespace kavora::fake
