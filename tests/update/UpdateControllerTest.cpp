#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "UpdateTestRig.h"
#include "core/InputLimits.h"
#include "core/LocalizedText.h"
#include "core/NetworkHelpers.h"
#include "core/SystemInfo.h"
#include "support/LogCapture.h"
#include "update/HttpUpdateController.h"

namespace kavora {
namespace {

using fake::FakeUpdateService;

// parse_qsl of python's urllib, which nobody here wrote, over the body bytes.
QList<QPair<QString, QString>> parsedByPython(const QByteArray& body) {
    test::TempDir dir;
    QFile file(dir.file("body"));
    file.open(QIODevice::WriteOnly);
    file.write(body);
    file.close();
    QString output;
    const int code = test::runProgram("python3",
                                      {"-c",
                                       "import sys, json, urllib.parse\n"
                                       "body = open(sys.argv[1], 'rb').read().decode('ascii')\n"
                                       "print(json.dumps(urllib.parse.parse_qsl(body, "
                                       "keep_blank_values=True, strict_parsing=True)))",
                                       file.fileName()},
                                      &output);
    EXPECT_EQ(code, 0) << output.toStdString();
    QList<QPair<QString, QString>> pairs;
    for (const QJsonValue& pair : QJsonDocument::fromJson(output.toUtf8()).array())
        pairs << qMakePair(pair.toArray().at(0).toString(), pair.toArray().at(1).toString());
    return pairs;
}

TEST(HttpUpdateController, SendsTheSortedFormWithItsHeaders) {
    FakeUpdateService service;
    ASSERT_TRUE(service.listenOnLoopback());
    test::UpdateServiceSettings settings(service);
    service.setCheckAnswer({200, "application/json", R"({"needUpdate":false})"});
    test::UpdateJournal journal;
    HttpUpdateController controller([](const QUrl&) {});
    controller.getSoftwareUpdate(0);
    ASSERT_TRUE(journal.waitFor("update_checkEnded 0"));

    const QList<QByteArray> requests = service.requestsFor(FakeUpdateService::kCheckPath);
    ASSERT_EQ(requests.size(), 1);
    const QByteArray& request = requests[0];
    EXPECT_TRUE(request.startsWith("POST /app_update.php HTTP/1.1\r\n"));
    EXPECT_EQ(FakeUpdateService::headerOf(request, "Content-Type"),
              "application/x-www-form-urlencoded");
    EXPECT_TRUE(FakeUpdateService::headerOf(request, "User-Agent").startsWith("Kavora/1.0.0 ("));
    EXPECT_TRUE(FakeUpdateService::headerOf(request, "Accept-Language").contains(";q=1"));

    QString model = KavoraGlobal::machineModel();
    model.replace(',', ' ');
    const QList<QPair<QString, QString>> expected = {
        {"app_key", "kV7p2QmX9rL4tW8zN3bH6cJ1dF5gS0aY"},
        {"locale", QLocale::system().uiLanguages().value(0)},
        {"mac_address", KavoraGlobal::getMineMacAddress().toUpper()},
        {"model", model},
        {"platform", "macOS"},
        {"serial", "50729384615027394816253049172836"},
        {"signature", "kavoraupdaterequestok"},
        {"version_code", "100"},
    };
    EXPECT_EQ(parsedByPython(FakeUpdateService::bodyOf(request)), expected);
}

TEST(HttpUpdateController, EncodesTheFormAsTheServiceReadsIt) {
    struct Case {
        HttpUpdateController::Form form;
        QByteArray body;
    };
    const Case cases[] = {
        // sorted by key, whatever the order they were added in
        {{{"serial", "1"}, {"app_key", "k"}, {"model", "m"}}, "app_key=k&model=m&serial=1"},
        // a model whose comma became a blank, and a comma left in
        {{{"model", "MacBookPro18 3"}}, "model=MacBookPro18%203"},
        {{{"model", "a,b"}}, "model=a%2Cb"},
        // letters, digits and - . _ ~ / ? stay; everything else is escaped as UTF-8
        {{{"locale", "pt-BR_x.y~/?"}}, "locale=pt-BR_x.y~/?"},
        {{{"model", "é&=+%"}}, "model=%C3%A9%26%3D%2B%25"},
        {{{"mac_address", ""}}, "mac_address="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.constData());
        EXPECT_EQ(HttpUpdateController::formBody(c.form), c.body);
        if (c.form.size() == 1) {
            EXPECT_EQ(parsedByPython(c.body), c.form);
        }
    }
}

TEST(HttpUpdateController, WeighsThePreferredLanguages) {
    EXPECT_EQ(HttpUpdateController::acceptLanguage({"en-US", "en"}), "en-US;q=1, en;q=0.9");
    EXPECT_EQ(HttpUpdateController::acceptLanguage({"a", "b", "c", "d", "e", "f", "g"}),
              "a;q=1, b;q=0.9, c;q=0.8, d;q=0.7, e;q=0.6, f;q=0.5");
}

struct ReplyCase {
    const char* what;
    FakeUpdateService::Answer answer;
    QStringList fromLaunch;      // what the check at start-up posts
    QStringList fromAbout;       // what the About window's check posts
    bool updatesAtOnce = false;  // the update starts without a dialog
};

const QString kNotes = localizedString("DefaultUpdateLog");
const QByteArray kPackage = "\"packageUrl\":\"https://updates.example.invalid/Kavora.dmg\"";

const ReplyCase kReplies[] = {
    {"no update", {200, "application/json", R"({"needUpdate":false})"}, {}, {"noNeedUpdate"}},
    {"needUpdate missing", {200, "application/json", "{}"}, {}, {"noNeedUpdate"}},
    {"an empty body is no update, not a failure",
     {200, "application/json", ""},
     {},
     {"noNeedUpdate"}},
    {"a top level that is no object", {200, "application/json", "[1]"}, {}, {"noNeedUpdate"}},
    {"flag 1, notes null",
     {200, "application/json",
      "{\"needUpdate\":true," + kPackage + ",\"updateFlag\":1,\"updateInfo\":null}"},
     {"app_popUpdateDialog " + kNotes},
     {"popUpdateDialog " + kNotes}},
    {"flag 1, notes empty",
     {200, "application/json",
      "{\"needUpdate\":true," + kPackage + ",\"updateFlag\":1,\"updateInfo\":\"\"}"},
     {"app_popUpdateDialog " + kNotes},
     {"popUpdateDialog " + kNotes}},
    {"notes that are no text",
     {200, "application/json", "{\"needUpdate\":true," + kPackage + ",\"updateInfo\":7}"},
     {"app_popUpdateDialog " + kNotes},
     {"popUpdateDialog " + kNotes}},
    {"flag 2 updates at once",
     {200, "application/json", "{\"needUpdate\":true," + kPackage + ",\"updateFlag\":2}"},
     {},
     {},
     true},
    {"flag \"2\" as text too",
     {200, "application/json", "{\"needUpdate\":\"true\"," + kPackage + ",\"updateFlag\":\"2\"}"},
     {},
     {},
     true},
    {"no packageUrl posts nothing",
     {200, "application/json", R"({"needUpdate":true,"updateFlag":1})"},
     {},
     {}},
    {"a package over plain HTTP elsewhere is refused",
     {200, "application/json",
      R"({"needUpdate":true,"packageUrl":"http://127.0.0.2:9/Kavora.dmg","updateFlag":2})"},
     {},
     {}},
    {"text/html is read as JSON",
     {200, "text/html; charset=utf-8",
      "{\"needUpdate\":true," + kPackage + ",\"updateInfo\":\"Faster casting\"}"},
     {"app_popUpdateDialog Faster casting"},
     {"popUpdateDialog Faster casting"}},
    {"text/plain is refused",
     {200, "text/plain", R"({"needUpdate":false})"},
     {"update_requestFail"},
     {"update_requestFail"}},
    {"HTTP 500",
     {500, "application/json", R"({"needUpdate":false})"},
     {"update_requestFail"},
     {"update_requestFail"}},
    {"a body that does not parse",
     {200, "application/json", "{needUpdate"},
     {"update_requestFail"},
     {"update_requestFail"}},
};

TEST(HttpUpdateController, HandlesEachReplyForBothChecks) {
    FakeUpdateService service;
    ASSERT_TRUE(service.listenOnLoopback());
    test::UpdateServiceSettings settings(service);
    for (const ReplyCase& c : kReplies) {
        for (const int fromType : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (fromType ? " (About)" : " (launch)"));
            service.setCheckAnswer(c.answer);
            test::UpdateJournal journal;
            QList<QUrl> started;
            HttpUpdateController controller([&](const QUrl& url) { started << url; });
            controller.getSoftwareUpdate(fromType);
            ASSERT_TRUE(journal.waitFor(QStringLiteral("update_checkEnded %1").arg(fromType)));
            QStringList expected = fromType ? c.fromAbout : c.fromLaunch;
            expected << QStringLiteral("update_checkEnded %1").arg(fromType);
            EXPECT_EQ(journal.entries, expected);
            EXPECT_EQ(started.size(), c.updatesAtOnce ? 1 : 0);
            if (c.updatesAtOnce) {
                EXPECT_EQ(started.value(0), QUrl("https://updates.example.invalid/Kavora.dmg"));
            }
        }
    }
}

TEST(HttpUpdateController, FailsWhereNoServiceAnswersOrTheEndpointIsNotHttps) {
    struct Case {
        const char* what;
        QString endpoint;
        bool plainHttpAllowed;
    };
    const Case cases[] = {
        {"unreachable",
         QStringLiteral("http://127.0.0.1:%1/app_update.php").arg(test::closedLoopbackPort()),
         true},
        {"plain HTTP without the setting", "http://127.0.0.1:9/app_update.php", false},
    };
    // Every check logs its failure: the log's repeat filter would keep the second of two
    // identical lines back.
    InputLimits::current().logRepeatWindowMs = 0;
    for (const Case& c : cases) {
        for (const int fromType : {0, 1}) {
            SCOPED_TRACE(c.what);
            UserDefaults::standard().setString(kKavoraUpdateEndpoint, c.endpoint);
            UserDefaults::standard().setBool(kKavoraUpdateAllowPlainHttp, c.plainHttpAllowed);
            test::LogCapture log;
            test::UpdateJournal journal;
            HttpUpdateController controller([](const QUrl&) {});
            controller.getSoftwareUpdate(fromType);
            ASSERT_TRUE(journal.waitFor(QStringLiteral("update_checkEnded %1").arg(fromType)));
            EXPECT_EQ(journal.entries.value(0), "update_requestFail");
            EXPECT_TRUE(log.anyContains("zobu,update request fail,msg-->"));
        }
    }
    UserDefaults::standard().removeObjectForKey(kKavoraUpdateEndpoint);
    UserDefaults::standard().removeObjectForKey(kKavoraUpdateAllowPlainHttp);
    InputLimits::reset();
}

TEST(HttpUpdateController, KeepsTheLastPackageAndNeverLogsItsSecrets) {
    FakeUpdateService service;
    ASSERT_TRUE(service.listenOnLoopback());
    test::UpdateServiceSettings settings(service);
    const QString package = service.url("/files/Kavora.dmg");  // the endpoint's own origin
    service.setCheckAnswer({200, "application/json",
                            "{\"needUpdate\":true,\"packageUrl\":\"" + package.toUtf8() + "\"}"});
    test::LogCapture log;
    test::UpdateJournal journal;
    QList<QUrl> started;
    HttpUpdateController controller([&](const QUrl& url) { started << url; });
    controller.UpdateSoftware();  // nothing known yet: nothing starts
    EXPECT_TRUE(started.isEmpty());
    controller.getSoftwareUpdate(1);
    ASSERT_TRUE(journal.waitFor("update_checkEnded 1"));
    EXPECT_EQ(controller.updateURL(), QUrl(package));
    controller.UpdateSoftware();
    EXPECT_EQ(started, QList<QUrl>{QUrl(package)});
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains("kV7p2QmX9rL4tW8zN3bH6cJ1dF5gS0aY")) << line.toStdString();
        EXPECT_FALSE(line.contains("kavoraupdaterequestok")) << line.toStdString();
    }
}

}  // namespace
}  // namespace kavora
