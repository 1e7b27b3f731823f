#pragma once
// Tests against the private sound server that scripts/test starts (PULSE_SERVER); skipped when
// there is none. Sinks and players made by a test go again at its end; pactl checks the result.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "support/TestUtil.h"

namespace kavora::test {

class PulseFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            GTEST_SKIP() << "no PULSE_SERVER: scripts/test starts a private sound server";
    }

    void TearDown() override {
        for (auto& player : players_) {
            player->kill();
            player->waitForFinished(5000);
        }
        players_.clear();
        for (auto it = modules_.rbegin(); it != modules_.rend(); ++it)
            pactl({"unload-module", *it});
    }

    static QString pactl(const QStringList& arguments, int* exitCode = nullptr) {
        QString output;
        const int code = runProgram("pactl", arguments, &output);
        if (exitCode) *exitCode = code;
        return output.trimmed();
    }

    // Loads a null sink; it is unloaded at the end of the test.
    void addSink(const QString& name) {
        int code = 0;
        const QString module =
            pactl({"load-module", "module-null-sink", "sink_name=" + name}, &code);
        ASSERT_EQ(code, 0) << module.toStdString();
        modules_ << module;
    }
    void forgetModules() { modules_.clear(); }

    QStringList sinkNames() const { return column(pactl({"list", "short", "sinks"}), 1); }
    QString defaultSink() const { return pactl({"get-default-sink"}); }
    void setDefaultSink(const QString& name) { pactl({"set-default-sink", name}); }

    // The sink each playing stream is on, by the stream's index.
    std::map<QString, QString> streamSinks() const {
        std::map<QString, QString> sinkByIndex;
        for (const QString& line : pactl({"list", "short", "sinks"}).split('\n')) {
            const QStringList f = line.split('\t');
            if (f.size() > 1) sinkByIndex[f[0]] = f[1];
        }
        std::map<QString, QString> streams;
        for (const QString& line : pactl({"list", "short", "sink-inputs"}).split('\n')) {
            const QStringList f = line.split('\t');
            if (f.size() > 1) streams[f[0]] = sinkByIndex[f[1]];
        }
        return streams;
    }

    // Starts pacat playing raw sound (endless silence unless a file is given), on the default sink
    // unless the options name one; it is stopped at the end of the test.
    void play(const QStringList& options = {}, const QString& file = "/dev/zero") {
        auto player = std::make_unique<QProcess>();
        player->start("pacat", QStringList{"--playback", "--raw"} + options + QStringList{file});
        ASSERT_TRUE(player->waitForStarted(10000));
        players_.push_back(std::move(player));
    }

private:
    static QStringList column(const QString& table, int index) {
        QStringList values;
        for (const QString& line : table.split('\n')) {
            const QStringList f = line.split('\t');
            if (f.size() > index) values << f[index];
        }
        return values;
    }

    QStringList modules_;
    std::vector<std::unique_ptr<QProcess>> players_;
};

}  // namespace kavora::test
