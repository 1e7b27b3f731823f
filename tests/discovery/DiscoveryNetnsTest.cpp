// The real broadcast to 255.255.255.255 finds a receiver: the discovering side runs in a network
// namespace of its own, the fake receiver in a second one, joined by a veth pair with a default
// route through it. Nothing is broadcast in the machine's own namespace; the namespaces are
// removed afterwards, whatever happens. Needs root (and iproute2); skipped otherwise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>

#include "support/NetworkNamespace.h"
#include "support/TestUtil.h"

using namespace kavora;

TEST(DiscoveryNetns, TheBroadcastFindsAReceiverOnAnotherHost) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
    if (test::ipTool().isEmpty()) GTEST_SKIP() << "needs the ip tool (iproute2)";
    test::NetworkNamespace sender("kavora-disc", "s"), receiver("kavora-disc", "r");
    QString why;
    if (!sender.create(&why) || !receiver.create(&why))
        GTEST_SKIP() << "cannot make network namespaces: " << why.toStdString();

    const QString senderLink = QStringLiteral("kvd%1s").arg(::getpid());
    const QString receiverLink = QStringLiteral("kvd%1r").arg(::getpid());
    // 192.0.2.0/24 is reserved for documentation: it belongs to no real network.
    ASSERT_TRUE(test::runIp({"link", "add", senderLink, "netns", sender.name(), "type", "veth",
                             "peer", "name", receiverLink, "netns", receiver.name()}));
    ASSERT_TRUE(
        test::runIp({"-n", sender.name(), "addr", "add", "192.0.2.1/24", "dev", senderLink}));
    ASSERT_TRUE(
        test::runIp({"-n", receiver.name(), "addr", "add", "192.0.2.2/24", "dev", receiverLink}));
    for (const auto& [space, link] :
         {std::pair{sender.name(), senderLink}, {receiver.name(), receiverLink}}) {
        ASSERT_TRUE(test::runIp({"-n", space, "link", "set", "lo", "up"}));
        ASSERT_TRUE(test::runIp({"-n", space, "link", "set", link, "up"}));
    }
    // The limited broadcast leaves by the default route.
    ASSERT_TRUE(test::runIp({"-n", sender.name(), "route", "add", "default", "via", "192.0.2.2"}));

    QProcess responder;
    responder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    responder.start(test::ipTool(),
                    receiver.exec(KAVORA_NETNS_HELPER, {"respond", "--name", "Namespace Room",
                                                        "--features", "100240", "--fps", "3c"}));
    ASSERT_TRUE(responder.waitForStarted(10000));
    ASSERT_TRUE(test::waitUntil([&] { return responder.canReadLine(); }, 15000));
    EXPECT_EQ(responder.readLine().trimmed(), "ready");

    QString output;
    const int rc = test::runProgram(
        test::ipTool(), sender.exec(KAVORA_NETNS_HELPER, {"discover", "--timeout-ms", "20000"}),
        &output, 40000);
    responder.kill();
    responder.waitForFinished(10000);
    const QString heard = QString::fromUtf8(responder.readAllStandardOutput());

    EXPECT_EQ(rc, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("found 192.0.2.2\tNamespace Room\t1049152\t60"))
        << output.toStdString();
    // It was the broadcast that reached the receiver.
    EXPECT_TRUE(heard.contains("request from 192.0.2.1 to 255.255.255.255")) << heard.toStdString();
}

TEST(DiscoveryNetns, TheHelperRefusesToRunInTheCallersNamespace) {
    QString output;
    EXPECT_EQ(test::runProgram(KAVORA_NETNS_HELPER, {"discover", "--timeout-ms", "1"}, &output), 3)
        << output.toStdString();
    EXPECT_EQ(test::runProgram(KAVORA_NETNS_HELPER, {"respond"}, &output), 3)
        << output.toStdString();
}
