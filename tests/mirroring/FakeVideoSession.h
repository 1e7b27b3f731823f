#pragma once
// A video session that only writes down what the mirroring control client asks of it; the log
// outlives the session, so tests see the calls made while the client is destroyed.
#include <QList>
#include <QStringList>
#include <memory>

#include "mirroring/MirrorVideoSession.h"

namespace kavora::test {

struct VideoSessionLog {
    QStringList calls;
    MirrorVideoSession::MonitorCallback callback;
    bool paused = false;
    QList<EncoderRequest> encoderChanges;
};

class FakeVideoSession : public MirrorVideoSession {
public:
    explicit FakeVideoSession(std::shared_ptr<VideoSessionLog> log) : log_(std::move(log)) {}
    ~FakeVideoSession() override { log_->calls << "destroyed"; }
    void setMonitorCallback(MonitorCallback callback) override {
        log_->calls << "setMonitorCallback";
        log_->callback = std::move(callback);
    }
    void startMrror() override { log_->calls << "startMrror"; }
    void stopMirror() override { log_->calls << "stopMirror"; }
    void setPauseResumeMark(bool pause) override {
        log_->calls << QStringLiteral("setPauseResumeMark %1").arg(pause);
        log_->paused = pause;
    }
    void setPauseCast(bool pause) override {
        log_->calls << QStringLiteral("setPauseCast %1").arg(pause);
        log_->paused = pause;
    }
    bool pauseCast() const override { return log_->paused; }
    void changeEncoderAttributeRelated(const EncoderRequest& request) override {
        log_->encoderChanges << request;
    }

private:
    std::shared_ptr<VideoSessionLog> log_;
};

}  // namespace kavora::test
