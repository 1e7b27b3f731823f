/*
 * Fills a callback record with static functions that turn each audio callback into an AudioCall
 * and append it to the recorder. The audio slots find the recorder through `context` and the event
 * slots through `reserved`, and the constructor points both at the same object. Calls may arrive
 * on a receiver's thread while a test reads, so the list is touched only under the mutex: add
 * appends, calls returns a copy, and the filtered calls, waitFor and pcm work from such copies.
 */
#include "AudioRecorder.h"

#include <cstring>

#include "support/TestUtil.h"

namespace kavora::test {

struct AudioRecorderSlots {
    static AudioRecorder* of(void* context) { return static_cast<AudioRecorder*>(context); }
    // The number kHandle dressed up as a pointer. It is only compared, never dereferenced.
    static void* handle() {
        return reinterpret_cast<void*>(static_cast<intptr_t>(AudioRecorder::kHandle));
    }
    // Building a std::string from a null pointer is undefined, so a missing sender gets a text of
    // its own, distinct from an empty one.
    static std::string text(const char* sender) { return sender ? sender : "(none)"; }
    static AudioCall call(std::string slot, std::string sender = {}, std::string bytes = {},
                          int codec = 0, std::vector<std::uint32_t> numbers = {}) {
        AudioCall c;
        c.slot = std::move(slot);
        c.sender = std::move(sender);
        c.bytes = std::move(bytes);
        c.codec = codec;
        c.numbers = std::move(numbers);
        return c;
    }
    static std::string bytesOf(const void* data, int length) {
        return std::string(static_cast<const char*>(data), size_t(length));
    }

    static void* init(void* context, void*, int bits, int channels, int rate, const char* sender,
                      int codec) {
        of(context)->add(call("init", text(sender), {}, codec,
                              {std::uint32_t(bits), std::uint32_t(channels), std::uint32_t(rate)}));
        return handle();
    }
    static void process(void* context, void*, void* h, const char* sender,
                        const unsigned char* data, int length, int codec) {
        // A wrong handle changes the slot's name instead of failing here. Such a call is then
        // missing from calls("process") and pcm(), and waitFor("process") doesn't count it.
        of(context)->add(call(h == handle() ? "process" : "process with a wrong handle",
                              text(sender), bytesOf(data, length), codec));
    }
    static void destroy(void* context, void*, void* h, const char* sender, int codec) {
        of(context)->add(call(h == handle() ? "destroy" : "destroy with a wrong handle",
                              text(sender), {}, codec));
    }
    // The event slots get `reserved`, which the test points at the recorder too.
    static void volume(void* reserved, void*, float v) {
        AudioCall c = call("volume");
        c.volume = v;
        of(reserved)->add(c);
    }
    static void flush(void* reserved, void*) { of(reserved)->add(call("flush")); }
    static void metadata(void* reserved, void*, const void* data, int length) {
        of(reserved)->add(call("metadata", {}, bytesOf(data, length)));
    }
    static void coverart(void* reserved, void*, const void* data, int length) {
        of(reserved)->add(call("coverart", {}, bytesOf(data, length)));
    }
    static void remote(void* reserved, const char* id, const char* active) {
        // Both texts share the sender field: id "12" and active "34" are stored as "12/34".
        of(reserved)->add(call("remote", std::string(id) + "/" + active));
    }
    static void progress(void* reserved, void*, std::uint32_t start, std::uint32_t now,
                         std::uint32_t end) {
        of(reserved)->add(call("progress", {}, {}, 0, {start, now, end}));
    }
};

AudioRecorder::AudioRecorder() {
    // Both pointers refer to this object, so the recorder must stay in place while the record is
    // in use.
    callbacks_.context = this;
    callbacks_.reserved = this;
    callbacks_.audio_init = AudioRecorderSlots::init;
    callbacks_.audio_process = AudioRecorderSlots::process;
    callbacks_.audio_destroy = AudioRecorderSlots::destroy;
    callbacks_.audio_set_volume = AudioRecorderSlots::volume;
    callbacks_.audio_flush = AudioRecorderSlots::flush;
    callbacks_.audio_set_metadata = AudioRecorderSlots::metadata;
    callbacks_.audio_set_coverart = AudioRecorderSlots::coverart;
    callbacks_.audio_remote_control_id = AudioRecorderSlots::remote;
    callbacks_.audio_set_progress = AudioRecorderSlots::progress;
}

void AudioRecorder::add(AudioCall call) {
    std::lock_guard guard(mutex_);
    calls_.push_back(std::move(call));
}

std::vector<AudioCall> AudioRecorder::calls() const {
    std::lock_guard guard(mutex_);
    return calls_;
}

std::vector<AudioCall> AudioRecorder::calls(const std::string& slot) const {
    std::vector<AudioCall> out;
    // calls() takes the lock itself and returns a copy. Holding the mutex here as well would
    // deadlock, since std::mutex is not recursive.
    for (const AudioCall& call : calls())
        if (call.slot == slot) out.push_back(call);
    return out;
}

bool AudioRecorder::waitFor(const std::string& slot, size_t count, int timeoutMs) const {
    // The count is a minimum, so calls beyond it satisfy the wait too.
    return waitUntil([&] { return calls(slot).size() >= count; }, timeoutMs);
}

std::vector<std::int16_t> AudioRecorder::pcm() const {
    std::vector<std::int16_t> out;
    for (const AudioCall& call : calls("process")) {
        // An index in samples, not bytes. A call of 7 bytes adds 7 / 2 = 3 samples and copies 6
        // bytes, dropping the odd one.
        const size_t at = out.size();
        out.resize(at + call.bytes.size() / 2);
        std::memcpy(out.data() + at, call.bytes.data(), (call.bytes.size() / 2) * 2);
    }
    return out;
}

}  // namespace kavora::test
