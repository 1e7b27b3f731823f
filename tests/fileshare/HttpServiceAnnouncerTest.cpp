// The file server's DNS-SD announcement: nothing without a daemon; inside a network namespace
// with an Avahi daemon of its own, avahi-browse sees "_http._tcp" on the server's port, and it goes
// again when withdrawn. Nothing is announced in the machine's own namespace.
#include <gtest/gtest.h>
#include <unistd.h>

#include "fileshare/HttpServiceAnnouncer.h"
#include "support/NetworkNamespace.h"
#include "support/TestUtil.h"

using namespace kavora;

// The tests' system bus leads nowhere (see the test main), so no daemon answers here.
TEST(HttpServiceAnnouncerTest, WithoutADaemonNothingIsAnnounced) {
    HttpServiceAnnouncer announcer;
    EXPECT_FALSE(announcer.announce(QStringLiteral("Kavora Files"), 56000));
    EXPECT_FALSE(announcer.isAnnounced());
    announcer.withdraw();
}

TEST(HttpServiceAnnouncerNetns, AvahiBrowseSeesTheFileServer) {
    if (const QString why = test::whyNoAnnouncementNamespace(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    test::NetworkNamespace ns("kavora-httpsd", "n");
    QString why;
    if (!ns.create(&why)) GTEST_SKIP() << "cannot make a network namespace: " << why.toStdString();
    ASSERT_TRUE(ns.addMulticastLink(QStringLiteral("kvh")));

    test::TempDir work;
    QString output;
    ASSERT_EQ(test::runProgram(test::ipTool(),
                               ns.exec(KAVORA_DNSSD_HELPER, {work.path(), QStringLiteral("http")}),
                               &output, 90000),
              0)
        << output.toStdString();
    EXPECT_TRUE(output.contains("result http 1")) << output.toStdString();
    EXPECT_TRUE(output.contains("gone _http._tcp")) << output.toStdString();
    bool seen = false;
    for (const QString& line : output.split('\n')) {
        if (!line.startsWith(QStringLiteral("browse _http._tcp "))) continue;
        const QStringList f = line.section(' ', 2).split(';');
        ASSERT_GE(f.size(), 9) << line.toStdString();
        EXPECT_EQ(f[3], QStringLiteral("Kavora\\032Files"));  // avahi-browse escapes the blank
        EXPECT_EQ(f[8], QStringLiteral("56000"));
        seen = true;
    }
    EXPECT_TRUE(seen) << output.toStdString();
}
