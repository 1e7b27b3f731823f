// The stream server's advertisement. Without a daemon: what it refuses and why. Then the real
// thing inside a network namespace that the test makes, with an Avahi daemon of its own there:
// avahi-browse sees both services with their records, and they go again. Nothing is announced
// in the machine's own namespace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QRegularExpression>
#include <set>
#include <string>
#include <vector>

#include "streamserver/dnssd.h"
#include "support/NetworkNamespace.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

// The same six bytes stand in the helper, and the records expected below spell them out, so both
// places must change together. 0xbc is negative where char is signed, so the address also shows
// whether bytes are formatted as unsigned.
const char kHardwareAddress[] = "\x0a\xbc\x12\x34\x56\x78";

// Owns one advertisement context for a scope. Copying is deleted because two copies would destroy
// the same pointer twice.
struct Context {
    dnssd_t* d;
    explicit Context(int advertise) {
        // Starts at a value other than success (0), so an init that leaves it unwritten fails the
        // check.
        int error = -1;
        d = dnssd_init(advertise, &error);
        EXPECT_EQ(error, DNSSD_ERROR_NOERROR);
    }
    ~Context() { dnssd_destroy(d); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
};

}  // namespace

// The tests' system bus leads nowhere (see the test main), so no daemon answers here.
TEST(Dnssd, RefusesWhatItCannotOrMayNotPublish) {
    // The arguments are otherwise valid, so only the switched-off advertising can cause the
    // refusal.
    Context off(0);
    EXPECT_EQ(dnssd_register_raop(off.d, "Room", 51040, kHardwareAddress, 6, 0),
              DNSSD_ADVERTISING_OFF);
    EXPECT_EQ(dnssd_register_airplay(off.d, "Room", 51040, kHardwareAddress, 6),
              DNSSD_ADVERTISING_OFF);
    dnssd_unregister_raop(off.d);  // nothing registered: nothing happens

    Context on(1);
    // Really 33 bytes long, so the length passed with it never exceeds the buffer.
    const std::string tooLong(33, '\x01');
    struct Case {
        const char* why;
        const char* hwaddr;
        int length;
    };
    const Case badAddresses[] = {
        {"no address", nullptr, 6},
        {"an empty address", kHardwareAddress, 0},
        {"a negative length", kHardwareAddress, -1},
        {"longer than any hardware address", tooLong.c_str(), 33},
    };
    // Advertising is on and no daemon answers, so this code, rather than DNSSD_NOT_PUBLISHED,
    // shows that the address is judged first.
    for (const Case& c : badAddresses) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(dnssd_register_raop(on.d, "Room", 51040, c.hwaddr, c.length, 0),
                  DNSSD_BAD_HWADDR);
        EXPECT_EQ(dnssd_register_airplay(on.d, "Room", 51040, c.hwaddr, c.length),
                  DNSSD_BAD_HWADDR);
    }
    // A good address gets past that check and fails only for want of a daemon.
    EXPECT_EQ(dnssd_register_raop(on.d, "Room", 51040, kHardwareAddress, 6, 0),
              DNSSD_NOT_PUBLISHED);
    EXPECT_EQ(dnssd_register_airplay(on.d, "Room", 51040, kHardwareAddress, 6),
              DNSSD_NOT_PUBLISHED);
}

// EXPECT_DEATH runs each call in a child process and matches its stderr, so the test itself
// survives.
TEST(DnssdDeathTest, ANullContextOrNameEndsTheProcess) {
    EXPECT_DEATH(dnssd_register_raop(nullptr, "Room", 1, kHardwareAddress, 6, 0),
                 "broken contract");
    EXPECT_DEATH(dnssd_register_airplay(nullptr, "Room", 1, kHardwareAddress, 6),
                 "broken contract");
    EXPECT_DEATH(dnssd_unregister_raop(nullptr), "broken contract");
    EXPECT_DEATH(dnssd_unregister_airplay(nullptr), "broken contract");
    // The context is made inside the statement, so it exists only in the child that dies.
    EXPECT_DEATH(
        {
            Context on(1);
            dnssd_register_raop(on.d, nullptr, 1, kHardwareAddress, 6, 0);
        },
        "broken contract");
}

namespace {

// The records are a set because their order does not matter; the port stays text, as printed.
struct Found {
    std::string name;
    std::string port;
    std::set<std::string> txt;
};

// avahi-browse writes other characters of a name as \ and three decimal digits.
QString unescaped(const QString& name) {
    // The digits are decimal: "Kavora\032Test" has code 32, a space, and becomes "Kavora Test".
    static const QRegularExpression escape(QStringLiteral("\\\\(\\d{3})"));
    QString out = name;
    QRegularExpressionMatch m;
    // Matching starts afresh after each replacement, since the positions shift; each pass shortens
    // the text by three characters, so the loop ends.
    while ((m = escape.match(out)).hasMatch())
        out.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toInt()));
    return out;
}

// "browse <type> =;iface;proto;name;type;domain;host;address;port;"txt" "txt"..." lines.
std::vector<Found> found(const QString& output, const QString& type) {
    std::vector<Found> services;
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    for (const QString& line : output.split('\n')) {
        // The space after the type keeps a longer type with the same beginning from matching.
        if (!line.startsWith("browse " + type + " ")) continue;
        // Drops "browse" and the type but keeps later spaces, so field 0 is "=", 3 the name, 8 the
        // port and 9 the start of the records.
        const QStringList f = line.section(' ', 2).split(';');
        if (f.size() < 10) continue;
        Found s{unescaped(f[3]).toStdString(), f[8].toStdString(), {}};
        // A semicolon inside a record would have split it, so the tail is joined again before the
        // quoted parts are taken.
        for (const auto& m : quoted.globalMatch(f.mid(9).join(';')))
            s.txt.insert(m.captured(1).toStdString());
        services.push_back(s);
    }
    return services;
}

}  // namespace

TEST(DnssdNetns, AvahiBrowseSeesBothServicesWithTheirRecords) {
    if (const QString why = test::whyNoAnnouncementNamespace(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    test::NetworkNamespace ns("kavora-dnssd", "n");
    QString why;
    if (!ns.create(&why)) GTEST_SKIP() << "cannot make a network namespace: " << why.toStdString();

    // Avahi announces over multicast DNS, so the namespace needs a link that carries it.
    ASSERT_TRUE(ns.addMulticastLink(QStringLiteral("kvs")));

    test::TempDir work;
    QString output;
    const int rc = test::runProgram(test::ipTool(), ns.exec(KAVORA_DNSSD_HELPER, {work.path()}),
                                    &output, 90000);
    ASSERT_EQ(rc, 0) << output.toStdString();

    // The helper exits with 0 whatever the register calls return, so their codes must be read from
    // its output. A second registration gives -1, and a "gone" line is printed only once browsing
    // finds nothing.
    for (const char* line : {"result init-off 0", "result raop-off -3", "result init 0",
                             "result raop 1", "result raop-again -1", "result airplay 1",
                             "result airplay-again -1", "gone _raop._tcp", "gone _airplay._tcp"})
        EXPECT_TRUE(output.contains(line)) << line << "\n" << output.toStdString();

    // Compared as a whole set: an extra record fails just as a missing one does.
    const std::set<std::string> raopRecords = {
        "txtvers=1", "ch=2",     "cn=0,1,2,3", "et=0,3,5",     "sv=false",
        "da=true",   "sr=44100", "ss=16",      "pw=true",      "vn=3",
        "tp=UDP",    "md=0,1,2", "vs=220.68",  "am=Kavora1,1", "sf=0x4"};
    const auto raop = found(output, "_raop._tcp");
    // Without this, an empty list would skip the loop and pass.
    ASSERT_FALSE(raop.empty()) << output.toStdString();
    for (const Found& s : raop) {  // one per interface of the namespace
        EXPECT_EQ(s.name, "0ABC12345678@Kavora Test");
        EXPECT_EQ(s.port, "51040");
        EXPECT_EQ(s.txt, raopRecords);
    }
    const auto airplay = found(output, "_airplay._tcp");
    ASSERT_FALSE(airplay.empty()) << output.toStdString();
    for (const Found& s : airplay) {
        EXPECT_EQ(s.name, "Kavora Test");
        EXPECT_EQ(s.port, "51041");
        EXPECT_EQ(s.txt, (std::set<std::string>{"deviceid=0a:bc:12:34:56:78", "features=0x7",
                                                "model=Kavora1,1"}));
    }
    // The helper registers "Switched Off" on that context; one word is enough, as the space would
    // be printed escaped.
    EXPECT_FALSE(output.contains("Switched")) << "the context with advertising off published";
}

// Started without ns.exec, the helper shares this process's namespace. The folder is passed so
// that it gets past its usage check, which exits with 1, and reaches the refusal.
TEST(DnssdNetns, TheHelperRefusesToRunInTheCallersNamespace) {
    test::TempDir work;
    QString output;
    EXPECT_EQ(test::runProgram(KAVORA_DNSSD_HELPER, {work.path()}, &output), 3)
        << output.toStdString();
}
