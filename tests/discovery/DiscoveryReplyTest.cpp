/*
 * Checks how the text of a discovery answer becomes a Device, or no device at all. A table pairs
 * each payload and source address with the expected result, and one loop runs the rows through
 * DiscoveryReply::parse. A second test calls the hex and decimal field parsers alone, at the edges
 * of the signed 32-bit range and on input without digits.
 */
#include <gtest/gtest.h>

#include <optional>

#include "discovery/DiscoveryReply.h"

using namespace kavora;

namespace {

// For a row with answer false, name and the numbers are not compared; they only fill the struct.
struct ReplyCase {
    const char* why;
    QByteArray payload;
    QString host;
    bool answer;
    QString name;
    std::int64_t port, features, fps;
};

// Fields are cut at colons and the marker's own field is the first, so the port is the third, the
// feature word the sixth and the frame rate the seventh. In "PelkoBox516Pro:TV:8121:x:y:340:1e"
// the last two are hex: 0x340 and 1 * 16 + 14 = 30. A colon inside the name shifts the rest:
// "Room:A:8121" leaves "A" as the port field, which reads as 0.
const ReplyCase kReplies[] = {
    {"three fields", "PelkoBox516Pro:Room 1:8121", "192.168.5.1", true, "Room 1", 8121, 0, 0},
    {"a colon in the name cuts it; the rest is the port field", "PelkoBox516Pro:Room:A:8121",
     "10.0.0.2", true, "Room", 0, 0, 0},
    {"seven fields with hex words", "PelkoBox516Pro:TV:8121:x:y:340:1e", "10.0.0.3", true, "TV",
     8121, 0x340, 30},
    {"upper-case hex", "PelkoBox516Pro:TV:8121:x:y:340:1E", "10.0.0.3", true, "TV", 8121, 0x340,
     30},
    {"exactly six fields: no frame rate", "PelkoBox516Pro:TV:8121:x:y:200000", "10.0.0.4", true,
     "TV", 8121, 0x200000, 0},
    {"five fields: no feature word", "PelkoBox516Pro:TV:8121:x:y", "10.0.0.4", true, "TV", 8121, 0,
     0},
    {"eight letters F give -1", "PelkoBox516Pro:TV:8121:x:y:FFFFFFFF:0", "10.0.0.5", true, "TV",
     8121, -1, 0},
    {"nine digits keep the last eight", "PelkoBox516Pro:TV:8121:x:y:123456789:0", "10.0.0.5", true,
     "TV", 8121, 0x23456789, 0},
    {"a trailing line end or NUL does not spoil the last field",
     QByteArray("PelkoBox516Pro:TV:8121:x:y:340\r\n") + '\0', "10.0.0.6", true, "TV", 8121, 0x340,
     0},
    {"hex stops at the first other character", "PelkoBox516Pro:TV:8121:x:y:34g0:zz", "10.0.0.6",
     true, "TV", 8121, 0x34, 0},
    {"blanks and a sign before the port", "PelkoBox516Pro:TV: \t+8121abc", "10.0.0.7", true, "TV",
     8121, 0, 0},
    {"negative port", "PelkoBox516Pro:TV:-12", "10.0.0.7", true, "TV", -12, 0, 0},
    {"port saturates high", "PelkoBox516Pro:TV:99999999999999999999", "10.0.0.8", true, "TV",
     2147483647, 0, 0},
    {"port saturates low", "PelkoBox516Pro:TV:-99999999999999999999", "10.0.0.8", true, "TV",
     -2147483648LL, 0, 0},
    {"empty fields count", "PelkoBox516Pro::", "10.0.0.9", true, "", 0, 0, 0},
    {"marker anywhere in the text", "xxPelkoBox516Proyy:Box:1", "10.0.0.9", true, "Box", 1, 0, 0},
    {"UTF-8 name", "PelkoBox516Pro:Salle de réunion:8121", "10.0.0.10", true,
     QString::fromUtf8("Salle de réunion"), 8121, 0, 0},
    {"markup in a name stays text", "PelkoBox516Pro:<b>Big</b>:8121", "10.0.0.10", true,
     "<b>Big</b>", 8121, 0, 0},
    {"two fields", "PelkoBox516Pro:Room", "10.0.0.11", false, {}, 0, 0, 0},
    {"no marker", "SomethingElse:Room:8121", "10.0.0.11", false, {}, 0, 0, 0},
    {"marker in the wrong case", "pelkobox516pro:Room:8121", "10.0.0.11", false, {}, 0, 0, 0},
    {"not UTF-8", "PelkoBox516Pro:\xff\xfe:8121", "10.0.0.12", false, {}, 0, 0, 0},
    {"an IPv6 source", "PelkoBox516Pro:Room:8121", "fe80::1", false, {}, 0, 0, 0},
    {"a mapped IPv6 source", "PelkoBox516Pro:Room:8121", "::ffff:10.0.0.1", false, {}, 0, 0, 0},
    {"a source that is no address", "PelkoBox516Pro:Room:8121", "192.168.1", false, {}, 0, 0, 0},
};

}  // namespace

TEST(DiscoveryReply, ParseTable) {
    for (const ReplyCase& c : kReplies) {
        SCOPED_TRACE(c.why);
        const std::optional<Device> device = DiscoveryReply::parse(c.payload, c.host);
        // ASSERT ends the whole test at the first row with the wrong outcome, so later rows do not
        // run then.
        ASSERT_EQ(device.has_value(), c.answer);
        // A row that expects no answer is done here; the checks below need a device.
        if (!device) continue;
        EXPECT_EQ(device->mDevicename(), c.name);
        EXPECT_EQ(device->mHostIp(), c.host);
        EXPECT_EQ(device->mPort(), c.port);
        EXPECT_EQ(device->mServer_features(), c.features);
        EXPECT_EQ(device->mFps(), c.fps);
        EXPECT_FALSE(device->mUnReg());
    }
}

TEST(DiscoveryReply, FieldParsers) {
    EXPECT_EQ(DiscoveryReply::parseHexField(""), 0);
    // The eight digits are taken as a 32-bit pattern, so 80000000 is the smallest signed value,
    // not 2^31.
    EXPECT_EQ(DiscoveryReply::parseHexField("80000000"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(DiscoveryReply::parseHexField("7fffffff"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(DiscoveryReply::parseHexField("x1"), 0);
    EXPECT_EQ(DiscoveryReply::parseDecimalField("2147483647"), 2147483647);
    // One above the maximum is held at the maximum instead of wrapping to a negative number.
    EXPECT_EQ(DiscoveryReply::parseDecimalField("2147483648"), 2147483647);
    EXPECT_EQ(DiscoveryReply::parseDecimalField("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(DiscoveryReply::parseDecimalField("-"), 0);
    // Only one sign is taken: after "+" the "-" is no digit, so the number ends before it began
    // and gives 0.
    EXPECT_EQ(DiscoveryReply::parseDecimalField("+-1"), 0);
    EXPECT_EQ(DiscoveryReply::parseDecimalField(""), 0);
}
