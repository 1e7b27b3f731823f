/*
 * Feeds PCM to an output queue through a fixed set of reusable buffers. play() posts to the play
 * queue, which cuts the data into chunks, starts the output when needed and fills buffers; each
 * buffer that comes back is posted to the same queue, where bufferDone refills it. The list, marks
 * and count belong to that queue and need no lock. The output and playing flags are also touched
 * by pause() and stop() on the caller's thread, so they sit in Shared under its lock.
 */
#include "preview/KVCAudioStreamPlayer.h"

#include "core/Logger.h"
#include "platform/SerialQueue.h"

namespace kavora {

// The output and the flags that the caller's thread and the play queue share. Buffers that come
// back reach the player only while it exists.
struct KVCAudioStreamPlayer::Shared {
    mutable std::mutex lock;
    std::unique_ptr<PcmOutputQueue> audioQueue;
    bool isFirstPlay = true;
    bool playing = false;
    KVCAudioStreamPlayer* player = nullptr;  // under lock; cleared as the player goes
};

KVCAudioStreamPlayer::KVCAudioStreamPlayer(std::int64_t sampleRate, std::uint32_t formatID,
                                           std::uint32_t formatFlags, std::int64_t channelsPerFrame,
                                           std::int64_t bitsPerChannel,
                                           std::int64_t framesPerPacket,
                                           const MakePcmOutputQueue& makeOutput)
    : shared_(std::make_shared<Shared>()),
      playQueue_(std::make_unique<SerialQueue>(QStringLiteral("audio queue play queue"))) {
    format_.sampleRate = static_cast<double>(sampleRate);
    format_.formatID = formatID;
    format_.formatFlags = formatFlags;
    format_.channelsPerFrame = static_cast<std::uint32_t>(channelsPerFrame);
    format_.bitsPerChannel = static_cast<std::uint32_t>(bitsPerChannel);
    // 16-bit stereo gives 2 * (16 / 8) = 4 bytes per frame.
    format_.bytesPerFrame = format_.channelsPerFrame * (format_.bitsPerChannel / 8);
    format_.framesPerPacket = static_cast<std::uint32_t>(framesPerPacket);
    format_.bytesPerPacket = format_.bytesPerFrame * format_.framesPerPacket;
    shared_->player = this;

    // Returning here leaves format_ filled in but audioQueue null, the state that play(),
    // fillBuffer, pause() and stop() each check for.
    if (!makeOutput || formatID != kFormatLinearPCM) {
        KVLogError("start failed!=={}", makeOutput ? "not linear PCM" : "no sound output");
        return;
    }
    PcmOutputFormat output;
    output.rate = static_cast<int>(sampleRate);
    output.channels = static_cast<int>(channelsPerFrame);
    output.bitsPerSample = static_cast<int>(bitsPerChannel);
    QString error;
    // Buffers come back on the output's thread; their work goes to the play queue.
    std::weak_ptr<Shared> weak = shared_;
    SerialQueue* queue = playQueue_.get();
    // The callback holds Shared weakly because Shared owns the output that gets this callback; a
    // strong reference could keep both alive in a cycle.
    auto onDone = [weak, queue](int index) {
        std::shared_ptr<Shared> shared = weak.lock();
        if (!shared) return;
        queue->async([weak, index] {
            // Locked a second time because the player may go between the posting and the running
            // of this task.
            std::shared_ptr<Shared> shared = weak.lock();
            if (!shared) return;
            KVCAudioStreamPlayer* player;
            {
                // The lock covers only the read of the pointer. bufferDone leads to fillBuffer,
                // which takes the same non-recursive mutex and would deadlock if it were still
                // held.
                std::lock_guard<std::mutex> guard(shared->lock);
                player = shared->player;
            }
            if (player) player->bufferDone(index);
        });
    };
    std::unique_ptr<PcmOutputQueue> audioQueue = makeOutput(output, std::move(onDone), &error);
    if (!audioQueue) {
        KVLogError("start failed!=={}", error);
        return;
    }
    for (int i = 0; i < kBufferCount; ++i)
        KVLogDebug("AudioQueueAllocateBuffer i = {},result = {}", i, 0);
    audioQueue->setVolume(1.0);
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->audioQueue = std::move(audioQueue);
}

KVCAudioStreamPlayer::~KVCAudioStreamPlayer() {
    stop();
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        shared_->player = nullptr;
    }
    // Reset here rather than left to member destruction: tasks posted by play() use the list and
    // marks, which are declared after playQueue_ and would be destroyed before it.
    playQueue_.reset();  // what was posted runs first, and finds no player
    KVLogInfo("dataPlayer dealloc...");
}

void KVCAudioStreamPlayer::play(const QByteArray& pcm) {
    if (pcm.isEmpty()) return;
    playQueue_->async([this, pcm] {
        // 50000 bytes become chunks of 20480, 20480 and 9040.
        for (qsizetype at = 0; at < pcm.size(); at += kBufferSize)
            cachDataArray_.append(pcm.mid(at, kBufferSize));
        {
            std::lock_guard<std::mutex> guard(shared_->lock);
            if (!shared_->audioQueue) return;
            // True before the first play() and again after pause(), so this one branch both starts
            // and resumes the output.
            if (shared_->isFirstPlay) {
                shared_->audioQueue->start();
                shared_->isFirstPlay = false;
                shared_->playing = true;
            }
        }
        // As many buffers as are free and as there are chunks.
        while (enqueueDataCount_ <= kBufferCount - 1 && !cachDataArray_.isEmpty()) {
            fillBuffer();
            // Counts buffers in circulation: three chunks on an idle player take it from 0 to 3
            // and end the loop, and a fourth chunk waits in the list for bufferDone.
            ++enqueueDataCount_;
        }
    });
}

void KVCAudioStreamPlayer::fillBuffer() {
    if (!cachDataArray_.isEmpty()) {
        int free = -1;
        for (int i = 0; i < kBufferCount; ++i) {
            if (!audioQueueUsed_[size_t(i)]) {
                free = i;
                break;
            }
        }
        if (free < 0) {
            KVLogWarn("find't no used buffer");
            return;
        }
        std::lock_guard<std::mutex> guard(shared_->lock);
        // Checked before takeFirst, so a chunk is not taken from the list once stop() has removed
        // the output.
        if (!shared_->audioQueue) return;
        audioQueueUsed_[size_t(free)] = true;
        const QByteArray chunk = cachDataArray_.takeFirst();
        if (!shared_->audioQueue->enqueue(free, chunk)) {
            KVLogWarn("en queue buffer failed! == {}", -1);
            audioQueueUsed_[size_t(free)] = false;
        }
    } else if (callBackHaveNoDo_) {
        // A returned buffer found nothing to play, so it leaves circulation and the next play()
        // may fill it. When the list has a chunk, the buffer is reused and the count stays as it
        // is.
        --enqueueDataCount_;
        callBackHaveNoDo_ = false;
    }
}

void KVCAudioStreamPlayer::bufferDone(int index) {
    // The mark must be cleared before fillBuffer runs, which looks for an unmarked buffer; with
    // all three marked it would find none.
    if (index >= 0 && index < kBufferCount) audioQueueUsed_[size_t(index)] = false;
    callBackHaveNoDo_ = true;
    fillBuffer();
}

void KVCAudioStreamPlayer::pause() {
    std::lock_guard<std::mutex> guard(shared_->lock);
    if (!shared_->playing || !shared_->audioQueue) return;
    shared_->audioQueue->pause();
    shared_->playing = false;
    shared_->isFirstPlay = true;
}

void KVCAudioStreamPlayer::stop() {
    std::unique_ptr<PcmOutputQueue> audioQueue;
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        // Moved out under the lock but stopped after its release, so the play queue is not held up
        // meanwhile and simply finds no output. A second call gets null and does nothing.
        audioQueue = std::move(shared_->audioQueue);
        shared_->playing = false;
    }
    if (audioQueue) audioQueue->stop();
}

bool KVCAudioStreamPlayer::isPlaying() const {
    std::lock_guard<std::mutex> guard(shared_->lock);
    return shared_->playing;
}

void KVCAudioStreamPlayer::flushQueue() {
    // The queue is serial, so this empty task runs only after everything posted before it. Buffers
    // that come back later are not waited for.
    playQueue_->sync([] {});
}

int KVCAudioStreamPlayer::cachedCount() const {
    return static_cast<int>(cachDataArray_.size());
}

std::int64_t KVCAudioStreamPlayer::enqueuedCount() const {
    return enqueueDataCount_;
}

}  // namespace kavora
