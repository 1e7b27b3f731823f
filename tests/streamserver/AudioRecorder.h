#pragma once
// A callback record whose audio slots record what an RTP receiver hands over, from its thread.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "streamserver/raop_callbacks.h"

namespace kavora::test {

struct AudioCall {
    std::string slot;    // "init", "process", "destroy", "volume", "flush", ...
    std::string sender;  // the address text handed over
    std::string bytes;   // audio, metadata or cover image
    int codec = 0;
    float volume = 0;
    std::vector<std::uint32_t> numbers;  // init: bits, channels, rate; progress: start, now, end
};

class AudioRecorder {
public:
    AudioRecorder();
    const raop_callbacks_t* callbacks() const { return &callbacks_; }
    std::vector<AudioCall> calls() const;
    std::vector<AudioCall> calls(const std::string& slot) const;
    bool waitFor(const std::string& slot, size_t count, int timeoutMs = 5000) const;
    // The interleaved 16-bit PCM of every "process" call, joined.
    std::vector<std::int16_t> pcm() const;

    static constexpr int kHandle = 77;  // what audio_init returns; every later slot must get it

private:
    void add(AudioCall call);
    raop_callbacks_t callbacks_{};
    mutable std::mutex mutex_;
    std::vector<AudioCall> calls_;
    int wrongHandles_ = 0;
    friend struct AudioRecorderSlots;
};

}  // namespace kavora::test
