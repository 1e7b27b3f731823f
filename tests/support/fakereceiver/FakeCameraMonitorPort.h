#pragma once
// The receiver's second camera-control port (8600): short text commands without a common
// terminator ("CameraAvailabilityCheck", "CameraStart\n1280x720", "CameraStop\r\n",
// "MicrophoneStart", "MicrophoneStop"), each recorded as one message.
//
// Once answerCommands() is called it answers (after the script's own rules) the availability
// check with the answer set, and every other command with "OK".
#include <QByteArray>
#include <QList>
#include <atomic>
#include <mutex>

#include "fakereceiver/FakeTcpPort.h"

namespace kavora::fake {

class FakeCameraMonitorPort : public FakeTcpPort {
public:
    FakeCameraMonitorPort();

    static const QList<QByteArray>& commands();
    void answerCommands();
    // What the availability check gets ("1", "0", or anything else).
    void setAvailabilityAnswer(const QByteArray& answer);
    void silence() { script().setSilent(true); }

private:
    std::atomic<bool> answering_{false};
    mutable std::mutex lock_;
    QByteArray availability_ = "1";
};

}  // namespace kavora::fake
