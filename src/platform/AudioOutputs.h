#pragma once
// The machine's sound outputs (the sound server's sinks), addressed by their exact names.
// Every call asks the server and waits for its answer; after a failure, lastError() says why.
#include <QString>
#include <QStringList>
#include <optional>

namespace kavora {

class AudioOutputs {
public:
    virtual ~AudioOutputs() = default;
    // The outputs' names in the server's order; none when the server cannot be asked.
    virtual std::optional<QStringList> outputNames() = 0;
    // The current default output; none when it cannot be read.
    virtual std::optional<QString> defaultOutput() = 0;
    // Makes the output of exactly this name the default and moves the streams that play on the
    // previous default along with it; false (and nothing changed) when there is no such output
    // or the server refuses. A stream that cannot be moved is reported in lastError() only.
    virtual bool setDefaultOutput(const QString& name) = 0;
    virtual QString lastError() const = 0;
};

}  // namespace kavora
