#pragma once
// A synchronous connection to the PulseAudio server (PULSE_SERVER, else the session's server;
// never autospawned): each call sends one request and waits for the answer, at most a few
// seconds. One thread at a time.
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct pa_context;
struct pa_mainloop;
struct pa_operation;

namespace kavora {

class PulseConnection {
public:
    struct Sink {
        std::uint32_t index;
        QString name;
    };
    struct SinkInput {
        std::uint32_t index;
        std::uint32_t sink;
    };

    // None when the server cannot be reached; error says why.
    static std::unique_ptr<PulseConnection> open(const char* clientName, QString* error);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    std::optional<std::vector<Sink>> sinks();
    std::optional<std::vector<QString>> sourceNames();
    std::optional<QString> defaultSinkName();
    bool setDefaultSink(const QString& name);
    std::optional<std::vector<SinkInput>> sinkInputs();
    bool moveSinkInput(std::uint32_t input, std::uint32_t sink);
    std::optional<std::uint32_t> loadModule(const char* name, const QString& arguments);
    bool unloadModule(std::uint32_t index);

    // The server's last error code and its text.
    int lastError() const;
    QString lastErrorText() const;

private:
    PulseConnection() = default;
    // Runs the loop until the operation is done; false on a lost connection or time-out.
    bool wait(pa_operation* operation);

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

// Sink and module names we pass to the server: letters, digits, '.', '_' and '-' only, as the
// server itself allows, so that a name can never add module arguments.
bool isValidPulseName(const QString& name);

}  // namespace kavora
