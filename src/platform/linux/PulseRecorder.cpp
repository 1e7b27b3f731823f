/*
 * Records from one source on a libpulse thread and passes the bytes to a callback there. start()
 * builds loop, context and stream in that order and blocks until the stream is ready; stop() takes
 * them down in reverse and also cleans up after a start that failed halfway. The state callbacks
 * wake the waiting start() and later clear recording_ when the connection or stream breaks. The
 * loop's lock guards the libpulse objects once the thread runs.
 */
#include "platform/linux/PulseRecorder.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

namespace kavora {

bool PulseRecorder::start(const QString& source, const Spec& spec, const char* streamName,
                          OnData onData) {
    stop();
    // Has to follow stop(), which clears the callback, and precede the thread, which reads it
    // without further checks.
    onData_ = std::move(onData);
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return false;
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Kavora");
    bool ok = context_ != nullptr;
    if (ok) {
        pa_context_set_state_callback(context_, &PulseRecorder::onContextState, this);
        // The loop's thread starts only after the connect call, so the context can be set up until
        // here without the lock.
        ok = pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
             pa_threaded_mainloop_start(loop_) >= 0;
    }
    if (ok) {
        pa_threaded_mainloop_lock(loop_);
        ok = contextReady() && connectStream(source, spec, streamName);
        pa_threaded_mainloop_unlock(loop_);
    }
    // Comes after the unlock because stop() waits for the loop's thread to end, which must not be
    // done while holding its lock.
    if (!ok) stop();
    return ok;
}

// Does nothing harmful when called twice or before any start. It must not be called from the data
// callback: that runs on the very thread whose end is awaited here.
void PulseRecorder::stop() {
    if (loop_) {
        pa_threaded_mainloop_lock(loop_);
        if (stream_) {
            // Callbacks are removed first, so that disconnecting doesn't call back into this
            // object.
            pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
        pa_threaded_mainloop_unlock(loop_);
        // Returns once the thread has ended; only then can no onData_ call be running, and the
        // function can be cleared below.
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
    recording_ = false;
    onData_ = nullptr;
}

// Both wait under the loop's lock, which pa_threaded_mainloop_wait releases meanwhile.
bool PulseRecorder::contextReady() {
    // The state is read again after each wake-up, because a signal says only that something
    // changed.
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY) return true;
        if (!PA_CONTEXT_IS_GOOD(state)) return false;
        pa_threaded_mainloop_wait(loop_);
    }
}

bool PulseRecorder::connectStream(const QString& source, const Spec& spec, const char* streamName) {
    const pa_sample_spec sampleSpec{
        spec.type == SampleType::Float32 ? PA_SAMPLE_FLOAT32LE : PA_SAMPLE_S16LE,
        static_cast<uint32_t>(spec.rate), static_cast<uint8_t>(spec.channels)};
    if (!pa_sample_spec_valid(&sampleSpec)) return false;
    stream_ = pa_stream_new(context_, streamName, &sampleSpec, nullptr);
    if (!stream_) return false;
    // Set before connecting, so that no state change is missed and the wait below is woken.
    pa_stream_set_state_callback(stream_, &PulseRecorder::onStreamState, this);
    pa_stream_set_read_callback(stream_, &PulseRecorder::onReadable, this);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    // Bytes in one fragment: 48000 Hz, two channels and 16-bit samples are 192000 bytes a second,
    // so 20 ms gives 3840. The multiplication comes first, as dividing first would lose the
    // remainder.
    attributes.fragsize = static_cast<uint32_t>(pa_bytes_per_second(&sampleSpec) *
                                                static_cast<size_t>(spec.fragmentMs) / 1000);
    // The source never follows another device, and a silent device may still suspend.
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE | PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
    const QByteArray name = source.toUtf8();
    if (pa_stream_connect_record(stream_, name.constData(), &attributes, flags) < 0) return false;
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        if (state == PA_STREAM_READY) {
            // Set only when the stream is ready; afterwards a broken stream or context clears it,
            // while the objects stay until stop().
            recording_ = true;
            return true;
        }
        if (!PA_STREAM_IS_GOOD(state)) return false;
        pa_threaded_mainloop_wait(loop_);
    }
}

void PulseRecorder::onContextState(pa_context* context, void* userdata) {
    auto* self = static_cast<PulseRecorder*>(userdata);
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) self->recording_ = false;
    // Runs with the loop's lock held, so a waiting start() sees the new state once the lock is
    // free. Zero means not to wait for the woken thread.
    pa_threaded_mainloop_signal(self->loop_, 0);
}

void PulseRecorder::onStreamState(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseRecorder*>(userdata);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) self->recording_ = false;
    pa_threaded_mainloop_signal(self->loop_, 0);
}

// libpulse's thread.
void PulseRecorder::onReadable(pa_stream* stream, std::size_t, void* userdata) {
    auto* self = static_cast<PulseRecorder*>(userdata);
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
        // Zero bytes means that there is nothing to read, and libpulse doesn't allow a drop then,
        // so this returns without one.
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
        if (data) {
            self->onData_(static_cast<const char*>(data), bytes);
        } else {
            // Null data with a length is a hole in the recording. Passing as many zero bytes,
            // which are silence in both sample formats, keeps the length of the recording right.
            // The buffer only grows, so later gaps of that size reuse it.
            if (self->silence_.size() < qsizetype(bytes))
                self->silence_ = QByteArray(qsizetype(bytes), '\0');
            self->onData_(self->silence_.constData(), bytes);  // a gap
        }
        // Each successful peek needs its drop; otherwise the next peek would return the same
        // fragment again.
        pa_stream_drop(stream);
    }
}

}  // namespace kavora
