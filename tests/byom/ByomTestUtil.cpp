/*
 * Gives the tests loopback ports: one released a moment ago, where connects are refused, and one
 * the fake receiver listens on, chosen by the system.
 */
#include "ByomTestUtil.h"

#include <gtest/gtest.h>

#include <QTcpServer>

namespace kavora::test {

quint16 refusingPort() {
    QTcpServer server;
    if (!server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0)) return 1;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

bool listenOnLoopback(fake::FakeTcpPort& port) {
    QString error;
    const bool ok = port.listen(QStringLiteral("127.0.0.1"), 0, &error);
    EXPECT_TRUE(ok) << error.toStdString();
    return ok;
}

}  // namespace kavora::test
