#pragma once
// The command-line face of a TCP piece of the fake receiver. For a piece named "name" it offers
//   --name-port <port>      listen there (0: an ephemeral port, printed); without it the piece
//                           stays off
//   --name-reply <rule>     answer by the rule "PATTERN=>REPLY[=>close|reset]" (ReplyScript); may
//   be
//                           given several times, the first rule that matches answers
//   --name-silent           record and print, never answer
// and prints what it receives, one message a line with "\r\n" style escapes.
#include <functional>
#include <memory>

#include "fakereceiver/FakeService.h"
#include "fakereceiver/FakeTcpPort.h"

namespace kavora::fake {

class FakeTcpService : public FakeService {
public:
    FakeTcpService(QString name, QString description,
                   std::function<std::unique_ptr<FakeTcpPort>()> makePort);

    QString name() const override { return name_; }
    void addOptions(QCommandLineParser& parser) override;
    bool start(const QCommandLineParser& parser, const QString& address, QString* error) override;

    FakeTcpPort* port() const { return port_.get(); }

private:
    QString option(const char* suffix) const { return name_ + QLatin1String(suffix); }

    QString name_;
    QString description_;
    std::function<std::unique_ptr<FakeTcpPort>()> makePort_;
    std::unique_ptr<FakeTcpPort> port_;
};

}  // namespace kavora::fake
