#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "streamserver/logger.h"
#include "streamserver/netutils.h"
#include "streamserver/utils.h"
#include "support/TestUtil.h"

TEST(Utils, SplitAt) {
    char text[] = "a, b, c";
    char* cursor = text;
    EXPECT_STREQ(utils_split_at(&cursor, ", "), "a");
    EXPECT_STREQ(utils_split_at(&cursor, ", "), "b");
    EXPECT_STREQ(utils_split_at(&cursor, ", "), "c");
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(utils_split_at(&cursor, ", "), nullptr);
}

TEST(Utils, FindAndUrlPosition) {
    struct Case {
        const char* text;
        const char* pattern;
        int start;
        int found;
    } finds[] = {
        {"abcabc", "bc", 0, 1},  {"abcabc", "bc", 2, 4}, {"abcabc", "bc", -5, 1},
        {"abcabc", "bc", 5, -1}, {"abc", "abcd", 0, -1},  // text shorter than the pattern
        {"abc", "c", 4, -1},                              // text shorter than start
    };
    for (const Case& c : finds) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
        EXPECT_EQ(string_find_from(c.text, c.pattern, c.start), c.found);
    }
    EXPECT_EQ(string_find_last("rtsp://a/rtsp://b", "rtsp://"), 9);
    EXPECT_EQ(string_find_last("rtsp:/x", "rtsp://"), -1);  // as long, but different
    EXPECT_EQ(string_find_last("none here", "rtsp://"), -1);

    EXPECT_EQ(rtsp_url_position(nullptr), -1);
    EXPECT_EQ(rtsp_url_position("RTSP://10.0.0.2/1"), 0);
    EXPECT_EQ(rtsp_url_position("/x?u=rtsp://h"), 5);
    // A URL beyond the copy's 1024 bytes is looked at as far as it fits.
    const std::string longUrl = std::string(1000, 'a') + "rtsp://" + std::string(5000, 'b');
    EXPECT_EQ(rtsp_url_position(longUrl.c_str()), 1000);
    const std::string tooFar = std::string(2000, 'a') + "rtsp://h";
    EXPECT_EQ(rtsp_url_position(tooFar.c_str()), -1);
}

TEST(Utils, HardwareAddressTexts) {
    const unsigned char bytes[] = {0x0A, 0xBC};
    char buffer[16];
    EXPECT_EQ(utils_hwaddr_colon_hex(buffer, sizeof buffer, bytes, 2), 6);
    EXPECT_STREQ(buffer, "0a:bc");
    EXPECT_EQ(utils_hwaddr_plain_hex(buffer, sizeof buffer, bytes, 2), 5);
    EXPECT_STREQ(buffer, "0ABC");
    EXPECT_EQ(utils_hwaddr_plain_hex(buffer, 4, bytes, 2), -1);
    EXPECT_EQ(utils_hwaddr_colon_hex(buffer, 5, bytes, 2), -1);
}

TEST(Utils, LoadFile) {
    kavora::test::TempDir dir;
    const std::string path = dir.file("key.pem").toStdString();
    std::ofstream(path) << "-----BEGIN RSA PRIVATE KEY-----\n";
    char* text = nullptr;
    EXPECT_EQ(utils_load_file(&text, path.c_str()), 32);
    EXPECT_STREQ(text, "-----BEGIN RSA PRIVATE KEY-----\n");
    std::free(text);
    EXPECT_EQ(utils_load_file(&text, (path + ".missing").c_str()), -1);
}

namespace {

struct Captured {
    std::vector<std::pair<int, std::string>> lines;
};

void capture(void* context, int level, const char* message) {
    static_cast<Captured*>(context)->lines.emplace_back(level, message);
}

}  // namespace

TEST(Logger, LevelsAndCallback) {
    logger_t* logger = logger_init();
    Captured captured;
    logger_set_callback(logger, capture, &captured);
    logger_write(logger, LOGGER_ERR, "error %d", 3);
    logger_write(logger, LOGGER_WARNING, "warning");
    logger_write(logger, LOGGER_INFO, "hidden at the first level");
    logger_set_level(logger, 7);
    logger_write(logger, LOGGER_DEBUG, "detail %s", "shown");
    logger_write(logger, 8, "hidden above the level");
    const std::string longText(5000, 'x');
    logger_write(logger, LOGGER_ERR, "%s", longText.c_str());
    ASSERT_EQ(captured.lines.size(), 4u);
    EXPECT_EQ(captured.lines[0], (std::pair<int, std::string>{3, "error 3"}));
    EXPECT_EQ(captured.lines[1], (std::pair<int, std::string>{4, "warning"}));
    EXPECT_EQ(captured.lines[2], (std::pair<int, std::string>{7, "detail shown"}));
    EXPECT_EQ(captured.lines[3].second.size(), 4095u);
    logger_free(logger);
}

TEST(Logger, WithoutCallbackToStandardError) {
    logger_t* logger = logger_init();
    testing::internal::CaptureStderr();
    logger_write(logger, LOGGER_ERR, "plain %s", "%s%n not a format");
    logger_write(logger, LOGGER_ERR, "%s", std::string(3000, 'y').c_str());
    const std::string written = testing::internal::GetCapturedStderr();
    logger_free(logger);
    // "2024-01-31 12:00:00 plain %s%n not a format\n", then a line cut to 1023 characters.
    const size_t firstEnd = written.find('\n');
    ASSERT_NE(firstEnd, std::string::npos);
    const std::string first = written.substr(0, firstEnd);
    ASSERT_EQ(first.size(), 20 + std::strlen("plain %s%n not a format"));
    EXPECT_EQ(first[4], '-');
    EXPECT_EQ(first[13], ':');
    EXPECT_EQ(first[19], ' ');
    EXPECT_EQ(first.substr(20), "plain %s%n not a format");
    EXPECT_EQ(written.size() - firstEnd - 1, 1023u);
    EXPECT_EQ(written.back(), '\n');
}

TEST(Netutils, SocketsAndAddresses) {
    uint16_t port = 0;
    const int fd = netutils_init_socket(&port, 0, 0);
    ASSERT_GE(fd, 0);
    EXPECT_NE(port, 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    uint16_t same = port;
    EXPECT_EQ(netutils_init_socket(&same, 0, 0), -1);
    EXPECT_EQ(errno, EADDRINUSE);
    ::close(fd);

    uint16_t udp = 0;
    const int udpFd = netutils_init_socket(&udp, 1, 1);
    ASSERT_GE(udpFd, 0);
    EXPECT_NE(udp, 0);
    ::close(udpFd);

    unsigned char buffer[16];
    EXPECT_EQ(netutils_resolve_address(AF_INET, "10.1.2.3", buffer, sizeof buffer), 4);
    EXPECT_EQ(buffer[0], 10);
    EXPECT_EQ(buffer[3], 3);
    EXPECT_EQ(netutils_resolve_address(AF_INET6, "::ffff:10.1.2.3", buffer, sizeof buffer), 16);
    EXPECT_EQ(netutils_resolve_address(AF_INET6, "::1", buffer, 4), -1);           // too small
    EXPECT_EQ(netutils_resolve_address(AF_INET, "host.example", buffer, 16), -1);  // numeric only
    EXPECT_EQ(netutils_resolve_address(AF_UNIX, "10.1.2.3", buffer, 16), -1);

    sockaddr_in6 mapped{};
    mapped.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "::ffff:192.168.7.9", &mapped.sin6_addr);
    int length = 0;
    const unsigned char* bytes =
        netutils_get_address(reinterpret_cast<sockaddr*>(&mapped), &length);
    ASSERT_EQ(length, 4);
    EXPECT_EQ(bytes[0], 192);
    EXPECT_EQ(bytes[3], 9);
    inet_pton(AF_INET6, "fe80::1", &mapped.sin6_addr);
    netutils_get_address(reinterpret_cast<sockaddr*>(&mapped), &length);
    EXPECT_EQ(length, 16);
    sockaddr other{};
    other.sa_family = AF_UNIX;
    EXPECT_EQ(netutils_get_address(&other, &length), nullptr);
    EXPECT_EQ(length, 0);
}
