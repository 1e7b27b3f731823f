/*
 * Turns typed event records into 16-byte wire records and sends them to connected senders. Tests
 * call sendRecords() directly; the service class at the end instead parses a command-line list and
 * adds a script rule that sends it on connect. Both paths go through encode(), so the bytes have
 * the same layout.
 */
#include "fakereceiver/FakeRemoteControlPort.h"

#include <QtEndian>

#include "fakereceiver/FakeTcpService.h"

namespace kavora::fake {

// The sender never writes here; whatever it might send is recorded as it comes.
FakeRemoteControlPort::FakeRemoteControlPort()
    : FakeTcpPort(QStringLiteral("remote-control"),
                  [](const QByteArray& pending) { return pending.size(); }) {}

// Writes four big-endian 32-bit fields per record; type 8 with value 5500 begins 00 00 00 08 00 00
// 15 7C. The seconds are fixed and the last field counts from 0 within each call, so equal lists
// give equal bytes.
QByteArray FakeRemoteControlPort::encode(const QList<RemoteControlRecord>& records) {
    QByteArray bytes;
    std::uint32_t stamp = 0;
    for (const RemoteControlRecord& r : records) {
        char record[16];
        qToBigEndian(r.type, record);
        qToBigEndian(r.value, record + 4);
        qToBigEndian(std::uint32_t(1700000000), record + 8);
        qToBigEndian(stamp++, record + 12);
        bytes.append(record, sizeof record);
    }
    return bytes;
}

// One malformed item rejects the whole list. Empty items are skipped, so "8:5500,,9:5500" gives
// two records and an empty text gives an empty list, not a failure.
std::optional<QList<RemoteControlRecord>> FakeRemoteControlPort::parseList(const QString& text) {
    QList<RemoteControlRecord> records;
    for (const QString& item : text.split(',', Qt::SkipEmptyParts)) {
        const QStringList parts = item.trimmed().split(':');
        bool typeOk = false, valueOk = false;
        if (parts.size() != 2) return std::nullopt;
        const uint type = parts[0].toUInt(&typeOk);
        // Base 0 lets the value carry a prefix: "0x100" is 256, and a leading zero means octal, so
        // "010" is 8. The type is read as plain decimal.
        const int value = parts[1].toInt(&valueOk, 0);
        if (!typeOk || !valueOk) return std::nullopt;
        records << RemoteControlRecord{type, value};
    }
    return records;
}

void FakeRemoteControlPort::sendRecords(const QList<RemoteControlRecord>& records) {
    sendToAll(encode(records));
}

namespace {

class RemoteControlPortService : public FakeTcpService {
public:
    RemoteControlPortService()
        : FakeTcpService(QStringLiteral("remote-control"),
                         QStringLiteral("the remote-control port (52020, 16-byte records)"),
                         [] { return std::make_unique<FakeRemoteControlPort>(); }) {}

    void addOptions(QCommandLineParser& parser) override {
        FakeTcpService::addOptions(parser);
        parser.addOption({"remote-control-records",
                          "Records sent when the sender connects, as TYPE:VALUE,... (for example "
                          "8:5500,9:5500 moves the pointer to the middle of the cast screen).",
                          "records"});
    }

    bool start(const QCommandLineParser& parser, const QString& address, QString* error) override {
        // The base class has to start first, since the rule below is added to the port it
        // provides.
        if (!FakeTcpService::start(parser, address, error)) return false;
        if (!port() || !parser.isSet("remote-control-records")) return true;
        const auto records =
            FakeRemoteControlPort::parseList(parser.value("remote-control-records"));
        if (!records) {
            *error = "not a record list: " + parser.value("remote-control-records");
            return false;
        }
        ReplyRule rule;
        rule.onConnect = true;
        rule.delayMs = 500;  // once the sender reads
        // Encoded once and held by the closure, so the reply does not depend on records, which
        // ends with this function, and each run of the rule sends the same bytes.
        rule.reply = [bytes = FakeRemoteControlPort::encode(*records)](const QByteArray&) {
            return bytes;
        };
        port()->script().add(std::move(rule));
        return true;
    }
};
KAVORA_REGISTER_FAKE_SERVICE(RemoteControlPortService);

}  // namespace

}  // namespace kavora::fake
