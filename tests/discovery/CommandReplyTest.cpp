#include <gtest/gtest.h>

#include "discovery/CommandReply.h"

using namespace kavora;
using Kind = CommandReply::Kind;

namespace {

struct ReplyCase {
    const char* line;
    bool productTypeAsked;
    std::optional<Kind> kind;
    const char* name = "";
    std::int64_t feature = 0;
};

const ReplyCase kReplies[] = {
    {"success", false, Kind::Success},
    {"check success\r", false, Kind::Success},
    {"failed", false, Kind::Failed},
    {"password falied\r", false, Kind::Failed},  // the receivers' own spelling counts too
    {"configed password\r", false, Kind::PasswordConfigured},
    {"success failed", false, Kind::Success},  // the first row that matches decides
    {"auth ok\r", false, std::nullopt},        // the authorization's answer is no reply
    {"Failed", false, std::nullopt},           // the texts are matched as they are
    {R"({"name":"Room","feature":"140"})", false, Kind::ServerInfo, "Room", 0x140},
    {R"(  {"name":"Room"}  )", false, Kind::ServerInfo, "Room", 0},  // no feature: 0
    // Objects go by their keys, never through the text rows.
    {R"({"name":"Failed-over Room","feature":"100"})", false, Kind::ServerInfo, "Failed-over Room",
     0x100},
    {R"({"name":"success","feature":"100"})", false, Kind::ServerInfo, "success", 0x100},
    {R"({"name":"configed password"})", false, Kind::ServerInfo, "configed password", 0},
    {R"({"status":"success"})", false, std::nullopt},
    {R"({"name":"Room", "feature":"1000100", "productType":"B2B"})", true, Kind::ProductType},
    // Not asked: the same object names the receiver.
    {R"({"name":"Room", "feature":"1000100", "productType":"B2B"})", false, Kind::ServerInfo,
     "Room", 0x1000100},
    {R"({"productType":"B2C"})", false, std::nullopt},
    {R"({"name":"success")", false, std::nullopt},  // broken JSON is dropped, not read as text
    {"[\"success\"]", false, Kind::Success},        // not an object: a text line
};

}  // namespace

TEST(CommandReply, LinesByTextOrByKeys) {
    for (const ReplyCase& c : kReplies) {
        SCOPED_TRACE(c.line);
        const auto reply = classifyCommandReply(c.line, c.productTypeAsked);
        ASSERT_EQ(reply.has_value(), c.kind.has_value());
        if (!reply) continue;
        EXPECT_EQ(reply->kind, *c.kind);
        if (reply->kind == Kind::ServerInfo) {
            EXPECT_EQ(reply->name, c.name);
            EXPECT_EQ(reply->feature, c.feature);
        }
        if (reply->kind == Kind::ProductType) {
            EXPECT_EQ(reply->productType, "B2B");
        }
    }
}
