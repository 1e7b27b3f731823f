/*
 * Lists the sound server's outputs, reports the default one and changes it, taking running streams
 * along. Each operation opens its own connection and drops it on return, so no server state is
 * kept between calls. The only thing that stays is the error text, which open() clears at the
 * start of an operation and a failure fills in.
 */
#include <optional>
#include <vector>

#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/PulseConnection.h"

namespace kavora {
namespace {

class PulseAudioOutputs : public AudioOutputs {
public:
    std::optional<QStringList> outputNames() override {
        auto connection = open();
        if (!connection) return std::nullopt;
        const auto sinks = connection->sinks();
        if (!sinks) {
            // Has to happen while the connection is alive, since the error is read from it.
            noteFailure(*connection);
            return std::nullopt;
        }
        QStringList names;
        for (const auto& sink : *sinks)
            names << sink.name;
        return names;
    }

    std::optional<QString> defaultOutput() override {
        auto connection = open();
        if (!connection) return std::nullopt;
        auto name = connection->defaultSinkName();
        if (!name) noteFailure(*connection);
        return name;
    }

    bool setDefaultOutput(const QString& name) override {
        auto connection = open();
        if (!connection) return false;
        const auto sinks = connection->sinks();
        if (!sinks) {
            noteFailure(*connection);
            return false;
        }
        std::optional<std::uint32_t> target;
        std::optional<std::uint32_t> previous;
        // Read before the change; afterwards the server would name the new default, and the
        // streams to move could not be found.
        const std::optional<QString> previousName = connection->defaultSinkName();
        for (const auto& sink : *sinks) {
            if (!target && sink.name == name) target = sink.index;
            if (!previous && previousName && sink.name == *previousName) previous = sink.index;
        }
        // An unknown name ends here, before anything on the server has changed.
        if (!target) {
            lastError_ = QStringLiteral("no output named %1").arg(name);
            return false;
        }
        if (!connection->setDefaultSink(name)) {
            noteFailure(*connection);
            return false;
        }
        // Streams that followed the old default follow the new one: the server moves those that
        // are not pinned to an output by itself, the rest are moved here.
        if (previous && *previous != *target) {
            // Listed after the change, so streams the server has already moved show the new sink
            // and are skipped. If the old default was 3 and the new one is 5, a stream still on 3
            // is moved and one on 1 stays. An unreadable list counts as empty.
            for (const auto& input :
                 connection->sinkInputs().value_or(std::vector<PulseConnection::SinkInput>{})) {
                // A stream that cannot be moved doesn't undo the change: the result is still true,
                // with lastError_ naming the last such stream.
                if (input.sink == *previous && !connection->moveSinkInput(input.index, *target))
                    lastError_ = QStringLiteral("stream %1 stays on its output: %2")
                                     .arg(input.index)
                                     .arg(connection->lastErrorText());
            }
        }
        return true;
    }

    QString lastError() const override { return lastError_; }

private:
    std::unique_ptr<PulseConnection> open() {
        lastError_.clear();
        QString error;
        auto connection = PulseConnection::open("Kavora", &error);
        if (!connection) lastError_ = QStringLiteral("no sound server: %1").arg(error);
        return connection;
    }

    void noteFailure(const PulseConnection& connection) { lastError_ = connection.lastErrorText(); }

    QString lastError_;
};

}  // namespace

std::unique_ptr<AudioOutputs> makePulseAudioOutputs() {
    return std::make_unique<PulseAudioOutputs>();
}

}  // namespace kavora
