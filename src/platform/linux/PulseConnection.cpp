/*
 * Turns libpulse's asynchronous requests into blocking calls. open() connects a context on a
 * private main loop; after that each method sends a request whose callback fills a local variable,
 * and wait() turns the loop until the answer is in. Callbacks run only inside that loop, on the
 * calling thread, so no locking is needed between them and the methods. Failure comes back as
 * nullopt or false, with lastError() giving the context's error code.
 */
#include "platform/linux/PulseConnection.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <chrono>

namespace kavora {
namespace {

// Applies to connecting and to each request separately, not to a sequence of calls.
constexpr auto kAnswerTimeLimit = std::chrono::seconds(5);

// Collects the answer to a list request, whose callback runs once for each item and once more to
// end the list. An error can come after some items, so failed makes the caller discard a partial
// list.
template <typename T>
struct ListResult {
    std::vector<T> items;
    bool failed = false;
};

void onSuccess(pa_context*, int success, void* userdata) {
    *static_cast<bool*>(userdata) = success != 0;
}

}  // namespace

// Passes "alsa_output.usb-1" and rejects "a b=c" at the space. The ranges are plain ASCII, so
// accented letters fail too, as does the empty name.
bool isValidPulseName(const QString& name) {
    if (name.isEmpty()) return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                        (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '-';
        if (!ok) return false;
    }
    return true;
}

std::unique_ptr<PulseConnection> PulseConnection::open(const char* clientName, QString* error) {
    // From here on each early return runs the destructor, which copes with a missing loop or
    // context.
    std::unique_ptr<PulseConnection> connection(new PulseConnection);
    connection->loop_ = pa_mainloop_new();
    if (!connection->loop_) {
        if (error) *error = QStringLiteral("no main loop");
        return nullptr;
    }
    connection->context_ = pa_context_new(pa_mainloop_get_api(connection->loop_), clientName);
    if (!connection->context_ ||
        pa_context_connect(connection->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        if (error) *error = connection->lastErrorText();
        return nullptr;
    }
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeLimit;
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(connection->context_);
        if (state == PA_CONTEXT_READY) return connection;
        // A context that failed or was terminated ends the wait at once; one that is still
        // connecting gets until the deadline. The same test then picks the message, since a
        // time-out leaves no error code in the context.
        if (!PA_CONTEXT_IS_GOOD(state) || std::chrono::steady_clock::now() > deadline) {
            if (error)
                *error = PA_CONTEXT_IS_GOOD(state) ? QStringLiteral("no answer from the server")
                                                   : connection->lastErrorText();
            return nullptr;
        }
        // The limit is in microseconds: the poll wakes after at most 0.1 s even if nothing
        // arrives, so the deadline is checked regularly. libpulse requires prepare, poll and
        // dispatch in this order.
        pa_mainloop_prepare(connection->loop_, 100000);
        pa_mainloop_poll(connection->loop_);
        pa_mainloop_dispatch(connection->loop_);
    }
}

PulseConnection::~PulseConnection() {
    // The context works through the loop's API, so it has to go before the loop is freed.
    if (context_) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    if (loop_) pa_mainloop_free(loop_);
}

int PulseConnection::lastError() const {
    // Without a context there is no error code to ask for, as when open() could not create one.
    return context_ ? pa_context_errno(context_) : PA_ERR_INTERNAL;
}

QString PulseConnection::lastErrorText() const {
    return QString::fromUtf8(pa_strerror(lastError()));
}

// Takes over the caller's reference to the operation and releases it on each path. Null means that
// the request could not even be issued. True says only that an answer came, not that the server
// agreed.
bool PulseConnection::wait(pa_operation* operation) {
    if (!operation) return false;
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeLimit;
    bool done = true;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) ||
            std::chrono::steady_clock::now() > deadline) {
            // The callback's userdata points at a local of the calling method. Without the cancel,
            // a late answer could write there after that method has returned.
            pa_operation_cancel(operation);
            done = false;
            break;
        }
        pa_mainloop_prepare(loop_, 100000);
        pa_mainloop_poll(loop_);
        pa_mainloop_dispatch(loop_);
    }
    // When the connection is lost libpulse cancels the operation itself, and the loop above ends
    // without noticing.
    if (pa_operation_get_state(operation) == PA_OPERATION_CANCELLED) done = false;
    pa_operation_unref(operation);
    return done;
}

std::optional<std::vector<PulseConnection::Sink>> PulseConnection::sinks() {
    ListResult<Sink> result;
    auto onSink = [](pa_context*, const pa_sink_info* info, int eol, void* userdata) {
        auto* r = static_cast<ListResult<Sink>*>(userdata);
        if (eol < 0) r->failed = true;
        // Two sinks mean three calls: two with info, then one with eol set and nothing to add. The
        // info is valid only during the call, so the name is copied.
        if (eol || !info) return;
        r->items.push_back({info->index, QString::fromUtf8(info->name)});
    };
    if (!wait(pa_context_get_sink_info_list(context_, onSink, &result)) || result.failed)
        return std::nullopt;
    return result.items;
}

// PulseAudio also lists the monitor source of each sink, and nothing here filters those out.
std::optional<std::vector<QString>> PulseConnection::sourceNames() {
    ListResult<QString> result;
    auto onSource = [](pa_context*, const pa_source_info* info, int eol, void* userdata) {
        auto* r = static_cast<ListResult<QString>*>(userdata);
        if (eol < 0) r->failed = true;
        if (eol || !info) return;
        r->items.push_back(QString::fromUtf8(info->name));
    };
    if (!wait(pa_context_get_source_info_list(context_, onSource, &result)) || result.failed)
        return std::nullopt;
    return result.items;
}

// nullopt means no answer; an answer without a default sink gives an empty string instead.
std::optional<QString> PulseConnection::defaultSinkName() {
    struct Result {
        std::optional<QString> name;
    } result;
    auto onInfo = [](pa_context*, const pa_server_info* info, void* userdata) {
        auto* r = static_cast<Result*>(userdata);
        if (info)
            r->name = QString::fromUtf8(info->default_sink_name ? info->default_sink_name : "");
    };
    if (!wait(pa_context_get_server_info(context_, onInfo, &result))) return std::nullopt;
    return result.name;
}

bool PulseConnection::setDefaultSink(const QString& name) {
    bool ok = false;
    const QByteArray utf8 = name.toUtf8();
    // Both parts count: wait() says that the server answered, ok that it accepted. The left side
    // runs first, so ok is read after the callback has set it.
    return wait(pa_context_set_default_sink(context_, utf8.constData(), onSuccess, &ok)) && ok;
}

std::optional<std::vector<PulseConnection::SinkInput>> PulseConnection::sinkInputs() {
    ListResult<SinkInput> result;
    auto onInput = [](pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
        auto* r = static_cast<ListResult<SinkInput>*>(userdata);
        if (eol < 0) r->failed = true;
        if (eol || !info) return;
        r->items.push_back({info->index, info->sink});
    };
    if (!wait(pa_context_get_sink_input_info_list(context_, onInput, &result)) || result.failed)
        return std::nullopt;
    return result.items;
}

bool PulseConnection::moveSinkInput(std::uint32_t input, std::uint32_t sink) {
    bool ok = false;
    return wait(pa_context_move_sink_input_by_index(context_, input, sink, onSuccess, &ok)) && ok;
}

std::optional<std::uint32_t> PulseConnection::loadModule(const char* name,
                                                         const QString& arguments) {
    std::uint32_t index = PA_INVALID_INDEX;
    auto onIndex = [](pa_context*, std::uint32_t idx, void* userdata) {
        *static_cast<std::uint32_t*>(userdata) = idx;
    };
    const QByteArray utf8 = arguments.toUtf8();
    // A refused module still completes the operation but leaves the invalid index, so both are
    // tested. The index returned on success is what unloadModule() needs.
    if (!wait(pa_context_load_module(context_, name, utf8.constData(), onIndex, &index)) ||
        index == PA_INVALID_INDEX)
        return std::nullopt;
    return index;
}

bool PulseConnection::unloadModule(std::uint32_t index) {
    bool ok = false;
    return wait(pa_context_unload_module(context_, index, onSuccess, &ok)) && ok;
}

}  // namespace kavora
