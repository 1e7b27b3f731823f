// PcmOutputQueue over a libpulse playback stream on its own threaded main loop. The server asks
// for bytes as it plays (a target of 100 ms queued there), so each buffer comes back at the pace
// of playback.
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/volume.h>

#include <deque>

#include "platform/linux/LinuxPlatform.h"

namespace kavora {
namespace {

// Plays PCM buffers in the order they come: enqueue() puts them at the back of pending_, and
// fill() moves their bytes into the stream as far as the server has room, calling onDone_ with a
// buffer's index once its last byte is written. fill() runs from enqueue() on the caller's thread
// and from the write callback on the loop's thread, so pending_ is used under the loop's lock,
// which libpulse already holds when it calls back. open() comes first, since the other calls do
// nothing while loop_ is null. The stream begins corked, so sound needs start().
class PulsePcmOutputQueue final : public PcmOutputQueue {
public:
    PulsePcmOutputQueue(BufferDone onDone) : onDone_(std::move(onDone)) {}
    ~PulsePcmOutputQueue() override { close(); }

    bool open(const PcmOutputFormat& format, QString* error) {
        if (format.bitsPerSample != 16 && format.bitsPerSample != 32) {
            *error = QStringLiteral("%1-bit samples").arg(format.bitsPerSample);
            return false;
        }
        spec_ = {format.bitsPerSample == 16 ? PA_SAMPLE_S16LE : PA_SAMPLE_S32LE,
                 static_cast<uint32_t>(format.rate), static_cast<uint8_t>(format.channels)};
        if (!pa_sample_spec_valid(&spec_)) {
            *error = QStringLiteral("no valid format: %1 Hz, %2 channels")
                         .arg(format.rate)
                         .arg(format.channels);
            return false;
        }
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) return fail(error, "no main loop");
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Kavora");
        if (!context_) return fail(error, "no context");
        // Set before connecting, so that no state change goes by without a signal. The loop's
        // thread starts only after the connect call, which is why no lock is taken up to there.
        pa_context_set_state_callback(context_, &PulsePcmOutputQueue::onState, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            pa_threaded_mainloop_start(loop_) < 0)
            return fail(error, pa_strerror(pa_context_errno(context_)));
        // The context may be ready before this lock is taken. No wake-up is lost, because
        // waitForContext() reads the state before it waits.
        pa_threaded_mainloop_lock(loop_);
        bool ok = waitForContext() && connectStream();
        // Read before fail() frees the context that the error number belongs to.
        const QString reason = QString::fromUtf8(pa_strerror(pa_context_errno(context_)));
        pa_threaded_mainloop_unlock(loop_);
        if (!ok) return fail(error, qPrintable(reason));
        return true;
    }

    bool start() override { return cork(false); }
    void pause() override { cork(true); }

    // Drops what waits here and what the server has queued, then corks. Dropped buffers are not
    // reported through onDone_. The stream stays connected, so enqueue() and start() can follow.
    void stop() override {
        if (!loop_) return;
        pa_threaded_mainloop_lock(loop_);
        pending_.clear();
        if (stream_) {
            if (pa_operation* op = pa_stream_flush(stream_, nullptr, nullptr))
                pa_operation_unref(op);
            if (pa_operation* op = pa_stream_cork(stream_, 1, nullptr, nullptr))
                pa_operation_unref(op);
        }
        pa_threaded_mainloop_unlock(loop_);
    }

    bool enqueue(int index, const QByteArray& bytes) override {
        if (!loop_) return false;
        pa_threaded_mainloop_lock(loop_);
        const bool ok = stream_ && PA_STREAM_IS_GOOD(pa_stream_get_state(stream_));
        if (ok) {
            pending_.push_back({index, bytes, 0});
            // The write callback may have come while nothing waited, and that request is not
            // repeated, so the room left over is used at once. onDone_ can therefore run inside
            // enqueue(), before it returns. (size_t)-1 is libpulse's error value and must not
            // reach fill() as a byte count.
            const size_t writable = pa_stream_writable_size(stream_);
            if (writable != static_cast<size_t>(-1)) fill(writable);
        }
        pa_threaded_mainloop_unlock(loop_);
        return ok;
    }

    void setVolume(double volume) override {
        if (!loop_) return;
        pa_threaded_mainloop_lock(loop_);
        if (stream_) {
            pa_cvolume cv;
            // Scales linearly into libpulse's volume range: 0.5 gives 32768, half of
            // PA_VOLUME_NORM (65536). The server applies it to the stream; the samples written
            // here stay as they are.
            pa_cvolume_set(&cv, spec_.channels,
                           static_cast<pa_volume_t>(volume * static_cast<double>(PA_VOLUME_NORM)));
            if (pa_operation* op = pa_context_set_sink_input_volume(
                    context_, pa_stream_get_index(stream_), &cv, nullptr, nullptr))
                pa_operation_unref(op);
        }
        pa_threaded_mainloop_unlock(loop_);
    }

private:
    // offset counts the bytes already written, so a buffer cut by a lack of room goes on where it
    // stopped.
    struct Pending {
        int index;
        QByteArray bytes;
        qsizetype offset;
    };

    bool fail(QString* error, const char* why) {
        if (error) *error = QString::fromUtf8(why);
        close();
        return false;
    }

    // Also serves a half-finished open() and a second call. Callbacks are taken off first, so that
    // disconnecting cannot call into an object being destroyed. The lock must be released before
    // the loop is stopped, because stopping waits for a thread that needs it.
    void close() {
        if (!loop_) return;
        pa_threaded_mainloop_lock(loop_);
        if (stream_) {
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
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
        pending_.clear();
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }

    // Under the loop's lock, which the wait releases meanwhile.
    bool waitForContext() {
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) return true;
            if (!PA_CONTEXT_IS_GOOD(state)) return false;
            pa_threaded_mainloop_wait(loop_);
        }
    }

    bool connectStream() {
        stream_ = pa_stream_new(context_, "Receiver sound", &spec_, nullptr);
        if (!stream_) return false;
        pa_stream_set_state_callback(stream_, &PulsePcmOutputQueue::onStreamState, this);
        pa_stream_set_write_callback(stream_, &PulsePcmOutputQueue::onWritable, this);
        pa_buffer_attr attributes;
        attributes.maxlength = static_cast<uint32_t>(-1);
        // At 44100 Hz, stereo and 16 bits, 100 ms are 17640 bytes and the 20 ms of prebuf are
        // 3528: playback begins once that much is queued. The fields set to -1 leave the choice to
        // the server.
        attributes.tlength = static_cast<uint32_t>(pa_usec_to_bytes(100 * 1000, &spec_));
        attributes.prebuf = static_cast<uint32_t>(pa_usec_to_bytes(20 * 1000, &spec_));
        attributes.minreq = static_cast<uint32_t>(-1);
        attributes.fragsize = static_cast<uint32_t>(-1);
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
        if (pa_stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) < 0)
            return false;
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(stream_);
            if (state == PA_STREAM_READY) return true;
            if (!PA_STREAM_IS_GOOD(state)) return false;
            pa_threaded_mainloop_wait(loop_);
        }
    }

    bool cork(bool on) {
        if (!loop_) return false;
        pa_threaded_mainloop_lock(loop_);
        bool ok = stream_ != nullptr;
        if (ok) {
            if (pa_operation* op = pa_stream_cork(stream_, on ? 1 : 0, nullptr, nullptr))
                pa_operation_unref(op);
            else
                ok = false;
        }
        pa_threaded_mainloop_unlock(loop_);
        return ok;
    }

    // Writes up to nbytes of what waits; each buffer written whole comes back. Loop's lock held.
    void fill(size_t nbytes) {
        while (nbytes > 0 && !pending_.empty()) {
            Pending& front = pending_.front();
            const auto left = static_cast<size_t>(front.bytes.size() - front.offset);
            // A buffer of 10000 bytes with 4000 writable at a time goes out as 4000, 4000 and
            // 2000; the 2000 left of the third request go to the next buffer. An empty buffer
            // skips the write and comes back straight away.
            const size_t count = std::min(left, nbytes);
            // libpulse copies the bytes, as no free callback is given, so the buffer can be
            // dropped after the call.
            if (count > 0 && pa_stream_write(stream_, front.bytes.constData() + front.offset, count,
                                             nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            front.offset += static_cast<qsizetype>(count);
            nbytes -= count;
            if (front.offset >= front.bytes.size()) {
                // Copied first, because pop_front() destroys front. The callback comes after the
                // pop, so it finds the finished buffer gone from the queue.
                const int index = front.index;
                pending_.pop_front();
                if (onDone_) onDone_(index);
            }
        }
    }

    static void onState(pa_context*, void* userdata) {
        pa_threaded_mainloop_signal(static_cast<PulsePcmOutputQueue*>(userdata)->loop_, 0);
    }
    static void onStreamState(pa_stream*, void* userdata) {
        pa_threaded_mainloop_signal(static_cast<PulsePcmOutputQueue*>(userdata)->loop_, 0);
    }
    static void onWritable(pa_stream*, size_t nbytes, void* userdata) {
        static_cast<PulsePcmOutputQueue*>(userdata)->fill(nbytes);
    }

    BufferDone onDone_;
    pa_sample_spec spec_{};
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::deque<Pending> pending_;  // under the loop's lock
};

}  // namespace

std::unique_ptr<PcmOutputQueue> makePulsePcmOutputQueue(const PcmOutputFormat& format,
                                                        PcmOutputQueue::BufferDone onDone,
                                                        QString* error) {
    // open() writes through its error pointer unchecked, so it gets a local string and the caller
    // may pass null.
    QString reason;
    auto output = std::make_unique<PulsePcmOutputQueue>(std::move(onDone));
    if (!output->open(format, &reason)) {
        if (error) *error = reason;
        return nullptr;
    }
    return output;
}

}  // namespace kavora
