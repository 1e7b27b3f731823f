#pragma once
// Plays the PCM that a receiver streams back during host preview, through an output queue of
// three buffers of kBufferSize bytes: PCM waits in a list until a buffer is free, and every
// buffer that comes back is refilled from the list at once. A chunk larger than a buffer is
// split. Nothing in this application switches playback of the receiver's sound on, so the
// receiver service makes a player only where that switch is set.
//
// Threads: play() goes to the serial queue "audio queue play queue", where the list, the buffers'
// marks and the count live; buffers come back there too. pause() and stop() act on the output
// from the caller's thread. The player is destroyed on a thread other than its queue's.
#include <QByteArray>
#include <QList>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/PcmOutputQueue.h"

namespace kavora {

class SerialQueue;

class KVCAudioStreamPlayer {
public:
    struct Format {
        double sampleRate = 0;
        std::uint32_t formatID = 0;
        std::uint32_t formatFlags = 0;
        std::uint32_t channelsPerFrame = 0;
        std::uint32_t bitsPerChannel = 0;
        std::uint32_t bytesPerFrame = 0;
        std::uint32_t framesPerPacket = 0;
        std::uint32_t bytesPerPacket = 0;
    };
    // Linear PCM: 'lpcm'.
    static constexpr std::uint32_t kFormatLinearPCM = 0x6C70636D;
    static constexpr int kBufferCount = 3;
    static constexpr int kBufferSize = 20480;

    // Opens the output with makeOutput; without one (or when it fails: "start failed!==") the
    // player plays nothing.
    KVCAudioStreamPlayer(std::int64_t sampleRate, std::uint32_t formatID, std::uint32_t formatFlags,
                         std::int64_t channelsPerFrame, std::int64_t bitsPerChannel,
                         std::int64_t framesPerPacket, const MakePcmOutputQueue& makeOutput = {});
    virtual ~KVCAudioStreamPlayer();
    KVCAudioStreamPlayer(const KVCAudioStreamPlayer&) = delete;
    KVCAudioStreamPlayer& operator=(const KVCAudioStreamPlayer&) = delete;

    const Format& format() const { return format_; }

    // Queues PCM for playback; a chunk larger than a buffer is played as several.
    virtual void play(const QByteArray& pcm);
    // Holds playback; the next play() starts it again.
    virtual void pause();
    // Stops at once and forgets the output; harmless when already stopped.
    virtual void stop();

    // Whether the output runs (tests).
    bool isPlaying() const;
    // Waits until what was handed to play() so far has been taken by the play queue (tests).
    void flushQueue();
    // What waits in the list and how many buffers count as queued (play queue; tests).
    int cachedCount() const;
    std::int64_t enqueuedCount() const;

private:
    struct Shared;

    void fillBuffer();     // play queue
    void bufferDone(int);  // play queue

    Format format_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<SerialQueue> playQueue_;

    // Play queue only.
    QList<QByteArray> cachDataArray_;
    std::array<bool, kBufferCount> audioQueueUsed_{};
    bool callBackHaveNoDo_ = false;
    std::int64_t enqueueDataCount_ = 0;
};

}  // namespace kavora
