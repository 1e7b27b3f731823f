#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "UnarchiverTestUtil.h"
#include "UpdateTestRig.h"
#include "support/LogCapture.h"
#include "update/HttpUpdateController.h"
#include "update/KVBasicUpdateDriver.h"

namespace kavora {
namespace {

using fake::FakeUpdateService;
using test::TempDir;

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeText(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// An update as the service offers it: a signed image of a newer build, the relaunch tool that
// records its arguments, and the driver's surroundings in a folder of the test.
class UpdateScene {
public:
    UpdateScene() : key(dir) {
        EXPECT_TRUE(key.ok) << "openssl could not make a key";
        EXPECT_TRUE(service.listenOnLoopback());
        writeText(dir.file("cache/Kavora.log"), "what happened so far");
        test::writeExecutable(dir.file("Autoupdate"),
                              "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" +
                                  dir.file("relaunch.record").toUtf8() + "'\n");
        QDir().mkpath(dir.file("opt/Kavora"));
    }

    // An image of the application with the given build number, by mksquashfs.
    QByteArray image(const QByteArray& version) {
        const QString fixture = dir.file("image-" + QString::fromLatin1(version));
        writeText(fixture + "/Kavora/VERSION", version + "\n");
        test::writeExecutable(fixture + "/Kavora/kavora", "#!/bin/sh\n");
        const QString made = test::makeSquashImage(fixture, fixture + ".sqfs");
        EXPECT_FALSE(made.isEmpty());
        return readAll(made);
    }
    QByteArray signatureOf(const QByteArray& bytes) {
        const QString file = dir.file("to-sign");
        writeText(file, bytes);
        return key.sign(file);
    }
    // Serves the package at path, with its signature unless told otherwise.
    QString offer(const QString& path, const QByteArray& bytes, bool signedToo = true) {
        service.serveFile(path, bytes);
        if (signedToo) service.serveFile(path + ".sig", signatureOf(bytes));
        return service.url(path);
    }

    KVBasicUpdateDriver::Environment environment() {
        KVBasicUpdateDriver::Environment env = KVBasicUpdateDriver::Environment::standard();
        env.cacheFolder = dir.file("cache");
        env.bundlePath = dir.file("opt/Kavora");
        env.bundleName = "Kavora";
        env.runningVersion = 100;
        env.processId = 4242;
        env.settings.allowPlainHttp = true;
        env.settings.publicKeyPath = key.publicPath;
        env.settings.relaunchToolPath = dir.file("Autoupdate");
        env.tools.mode = DiskImageTools::Mode::Extract;
        env.tools.mountParent = dir.file("volumes");
        env.ended = [this](bool handedOver, const QString& why) {
            ended = true;
            this->handedOver = handedOver;
            reason = why;
        };
        return env;
    }
    bool runToEnd(const QUrl& url) {
        if (!KVBasicUpdateDriver::startUpdate(url, environment())) return false;
        return test::waitUntil([&] { return ended && !KVBasicUpdateDriver::isUpdating(); }, 30000);
    }
    QStringList relaunchArguments() const {
        return QString::fromUtf8(readAll(dir.file("relaunch.record")))
            .split('\n', Qt::SkipEmptyParts);
    }
    QString updateFolder() const { return dir.file("cache/Updates/Kavora 1"); }
    QStringList updateFolderItems() const {
        return QDir(updateFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }

    TempDir dir;
    test::UpdateKey key;
    FakeUpdateService service;
    bool ended = false;
    bool handedOver = false;
    QString reason;
};

TEST(KVBasicUpdateDriver, HandsASignedPackageToTheRelaunchToolAndQuits) {
    UpdateScene scene;
    test::UpdateServiceSettings settings(scene.service);
    const QString package = scene.offer("/files/Kavora-2.0.dmg", scene.image("101"));
    scene.service.setCheckAnswer(
        {200, "application/json",
         "{\"needUpdate\":true,\"updateFlag\":2,\"packageUrl\":\"" + package.toUtf8() + "\"}"});
    test::UpdateJournal journal;
    HttpUpdateController controller(
        [&](const QUrl& url) { KVBasicUpdateDriver::startUpdate(url, scene.environment()); });
    controller.getSoftwareUpdate(0);  // the check at start-up: the update starts at once
    ASSERT_TRUE(journal.waitFor("TerminateSelfForUpdate", 30000)) << scene.reason.toStdString();
    EXPECT_TRUE(scene.handedOver);
    ASSERT_TRUE(test::waitUntil([&] { return scene.relaunchArguments().size() == 7; }));
    EXPECT_EQ(scene.relaunchArguments(),
              (QStringList{"6", scene.dir.file("opt/Kavora"), scene.dir.file("opt/Kavora"), "4242",
                           scene.updateFolder(), "1", "1"}));
    EXPECT_EQ(scene.updateFolderItems(), (QStringList{"Kavora", "Kavora-2.0.dmg"}));
    EXPECT_EQ(readAll(scene.updateFolder() + "/Kavora/VERSION"), "101\n");
    EXPECT_TRUE(QFileInfo(scene.dir.file("cache/Updates/Kavora (Autoupdate)")).isExecutable());
    EXPECT_EQ(readAll(scene.dir.file("cache/Kavora.log")), "what happened so far");  // logs stay
    EXPECT_FALSE(journal.entries.contains("app_popUpdateDialog"));
}

struct Refusal {
    const char* what;
    std::function<QString(UpdateScene&)> offer;  // returns the package URL
    const char* reason;                          // part of what the log says
    bool unpacked;                               // whether anything beside the package was made
};

const Refusal kRefusals[] = {
    {"unsigned",
     [](UpdateScene& s) { return s.offer("/Kavora.dmg", s.image("101"), /*signedToo=*/false); },
     "no signature", false},
    {"a signature of other bytes",
     [](UpdateScene& s) {
         const QString url = s.offer("/Kavora.dmg", s.image("101"));
         s.service.serveFile("/Kavora.dmg.sig", s.signatureOf("something else"));
         return url;
     },
     "does not verify", false},
    {"a signature that is no signature",
     [](UpdateScene& s) {
         const QString url = s.offer("/Kavora.dmg", s.image("101"));
         s.service.serveFile("/Kavora.dmg.sig", "not a signature");
         return url;
     },
     "not 64 bytes", false},
    {"the package is missing (404)", [](UpdateScene& s) { return s.service.url("/gone.dmg"); },
     "HTTP 404", false},
    {"a package that is no image",
     [](UpdateScene& s) { return s.offer("/setup.zip", s.image("101")); },
     "Failed to extract update.", false},
    {"a build that is not newer",
     [](UpdateScene& s) { return s.offer("/Kavora.dmg", s.image("100")); }, "not newer", true},
    {"signed bytes that are no squashfs image",
     [](UpdateScene& s) { return s.offer("/Kavora.dmg", "plain bytes"); }, "unpacking failed",
     false},
};

TEST(KVBasicUpdateDriver, RefusesAndKeepsRunning) {
    for (const Refusal& c : kRefusals) {
        SCOPED_TRACE(c.what);
        UpdateScene scene;
        test::LogCapture log;
        test::UpdateJournal journal;
        ASSERT_TRUE(scene.runToEnd(c.offer(scene)));
        EXPECT_FALSE(scene.handedOver);
        EXPECT_TRUE(scene.reason.contains(c.reason)) << scene.reason.toStdString();
        EXPECT_TRUE(log.anyContains("zobu,update stopped: "));
        EXPECT_TRUE(scene.relaunchArguments().isEmpty());
        EXPECT_FALSE(journal.entries.contains("TerminateSelfForUpdate"));
        EXPECT_EQ(scene.updateFolderItems().size() > 1, c.unpacked);
        EXPECT_EQ(readAll(scene.dir.file("cache/Kavora.log")), "what happened so far");
    }
}

TEST(KVBasicUpdateDriver, NoUnarchiverForOtherNamesIsLogged) {
    UpdateScene scene;
    test::LogCapture log;
    ASSERT_TRUE(scene.runToEnd(scene.offer("/update.zip", scene.image("101"))));
    EXPECT_TRUE(log.anyContains("zobu,Error: No valid unarchiver for " + scene.updateFolder() +
                                "/Kavora.zip!"));
}

TEST(KVBasicUpdateDriver, NamesThePackageFileSafely) {
    struct Case {
        const char* suggested;
        const char* saved;
    };
    const Case cases[] = {
        {"setup.dmg", "Kavora.dmg"},
        {"Kavora-2.0.dmg", "Kavora-2.0.dmg"},  // holds the bundle name: kept
        {"kavora.dmg", "Kavora.dmg"},          // the bundle name is compared case-sensitively
        {"update.zip", "Kavora.zip"},
        {"../../Kavora.dmg", "Kavora.dmg"},  // a path is cut to its last name
        {"..\\..\\evil.dmg", "Kavora.dmg"},
        {".Kavora.dmg", "Kavora.dmg"},  // never a hidden file
        {"Kavora\n2.dmg", "Kavora2.dmg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suggested);
        UpdateScene scene;
        KVBasicUpdateDriver driver(scene.environment());
        ASSERT_TRUE(driver.decideDestination(c.suggested));
        EXPECT_EQ(driver.tempDir(), scene.updateFolder());
        EXPECT_EQ(driver.downloadPath(), scene.updateFolder() + "/" + c.saved);
    }
}

TEST(KVBasicUpdateDriver, TakesTheNextFolderWhenOneIsInTheWay) {
    UpdateScene scene;
    QDir().mkpath(scene.dir.file("cache/Updates/Kavora 1"));
    QDir().mkpath(scene.dir.file("cache/Updates/Kavora 1 1"));
    KVBasicUpdateDriver driver(scene.environment());
    ASSERT_TRUE(driver.decideDestination("setup.dmg"));
    EXPECT_EQ(driver.tempDir(), scene.dir.file("cache/Updates/Kavora 1 2"));
    // A starting update clears what earlier ones left, and only that.
    ASSERT_TRUE(scene.runToEnd(scene.offer("/Kavora.dmg", scene.image("101"))));
    EXPECT_TRUE(scene.handedOver) << scene.reason.toStdString();
    EXPECT_FALSE(QFileInfo::exists(scene.dir.file("cache/Updates/Kavora 1 1")));
    EXPECT_TRUE(QFileInfo::exists(scene.dir.file("cache/Kavora.log")));
}

TEST(KVBasicUpdateDriver, ReplacesAnEarlierRelaunchToolCopy) {
    UpdateScene scene;
    KVBasicUpdateDriver driver(scene.environment());
    const QString target = scene.dir.file("cache/Updates/Kavora (Autoupdate)");
    writeText(target, "an old copy");
    UpdateError error;
    ASSERT_TRUE(driver.preparePathForRelaunchTool(target, &error));
    EXPECT_FALSE(QFileInfo::exists(target));
    ASSERT_TRUE(driver.preparePathForRelaunchTool(scene.dir.file("cache/new/place"), &error));
    EXPECT_TRUE(QFileInfo(scene.dir.file("cache/new")).isDir());
}

TEST(KVBasicUpdateDriver, RunsOneUpdateAtATimeAndOnlyOverHttps) {
    UpdateScene scene;
    const QString url = scene.offer("/Kavora.dmg", scene.image("101"));
    test::LogCapture log;
    ASSERT_TRUE(KVBasicUpdateDriver::startUpdate(url, scene.environment()));
    EXPECT_FALSE(KVBasicUpdateDriver::startUpdate(url, scene.environment()));
    EXPECT_TRUE(log.anyContains("an update runs already"));
    ASSERT_TRUE(
        test::waitUntil([&] { return scene.ended && !KVBasicUpdateDriver::isUpdating(); }, 30000));

    UpdateScene plain;
    auto env = plain.environment();
    env.settings.allowPlainHttp = false;
    ASSERT_TRUE(
        KVBasicUpdateDriver::startUpdate(plain.offer("/Kavora.dmg", plain.image("101")), env));
    ASSERT_TRUE(test::waitUntil([&] { return plain.ended && !KVBasicUpdateDriver::isUpdating(); }));
    EXPECT_TRUE(plain.reason.contains("not https")) << plain.reason.toStdString();
    EXPECT_TRUE(plain.service.requestsFor("/Kavora.dmg").isEmpty());
}

TEST(KVBasicUpdateDriver, TakesTheNameTheServerSuggestsOnlyAsAPlainName) {
    const std::pair<QByteArray, QString> cases[] = {
        {"attachment; filename=\"Kavora-2.0.dmg\"", "Kavora-2.0.dmg"},
        {"attachment; filename=\"../../../etc/Kavora.dmg\"", "Kavora.dmg"},
        {"attachment; filename=setup.dmg", "Kavora.dmg"},
    };
    for (const auto& [disposition, saved] : cases) {
        SCOPED_TRACE(disposition.constData());
        UpdateScene scene;
        const QByteArray image = scene.image("101");
        scene.service.serveFile("/get/package", image, "application/octet-stream",
                                "Content-Disposition: " + disposition + "\r\n");
        scene.service.serveFile("/get/package.sig", scene.signatureOf(image));
        ASSERT_TRUE(scene.runToEnd(scene.service.url("/get/package")));
        EXPECT_TRUE(scene.handedOver) << scene.reason.toStdString();
        EXPECT_TRUE(scene.updateFolderItems().contains(saved))
            << scene.updateFolderItems().join(", ").toStdString();
        EXPECT_FALSE(QFileInfo::exists(scene.dir.file("etc")));
    }
}

}  // namespace
}  // namespace kavora
