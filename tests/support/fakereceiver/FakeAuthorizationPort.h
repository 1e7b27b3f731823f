#pragma once
// The receiver's authorization port (53000): the sender announces itself with
// "Connected\r\n<name>\r\nhello\r\n" and withdraws with "disConnected\r\n<name>\r\nhello\r\n"; the
// receiver answers with a word ("allowed", "denyed", "timeout", "askPermission\r\n<operator>\r\n",
// "cancel"). Each announcement is recorded as one message.
#include <QByteArray>
#include <QStringList>

#include "fakereceiver/FakeTcpPort.h"

namespace kavora::fake {

class FakeAuthorizationPort : public FakeTcpPort {
public:
    FakeAuthorizationPort();

    // Answers every start message with these bytes (a held answer waits for releaseHeld).
    void answerStart(const QByteArray& reply, bool held = false);
    // Answers every stop message with these bytes.
    void answerStop(const QByteArray& reply);
    // Pushes a verdict on the latest connection.
    void verdict(const QByteArray& reply);

    // The names announced by start messages, and how many stop messages came.
    QStringList announcedNames() const;
    int stopCount() const;
};

}  // namespace kavora::fake
