#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "preview/KVCAudioStreamPlayer.h"

using namespace kavora;

namespace {

// An output that records what it is asked and gives buffers back when the test says so.
struct OutputLog {
    std::mutex lock;
    std::vector<std::pair<int, qsizetype>> enqueued;  // buffer index, bytes
    int starts = 0;
    int pauses = 0;
    int stops = 0;
    PcmOutputQueue::BufferDone done;
};

class FakeOutput final : public PcmOutputQueue {
public:
    explicit FakeOutput(std::shared_ptr<OutputLog> log) : log_(std::move(log)) {}
    bool start() override {
        std::lock_guard<std::mutex> guard(log_->lock);
        ++log_->starts;
        return true;
    }
    void pause() override {
        std::lock_guard<std::mutex> guard(log_->lock);
        ++log_->pauses;
    }
    void stop() override {
        std::lock_guard<std::mutex> guard(log_->lock);
        ++log_->stops;
    }
    bool enqueue(int index, const QByteArray& bytes) override {
        std::lock_guard<std::mutex> guard(log_->lock);
        log_->enqueued.emplace_back(index, bytes.size());
        return true;
    }
    void setVolume(double) override {}

private:
    std::shared_ptr<OutputLog> log_;
};

MakePcmOutputQueue fakeOutputs(std::shared_ptr<OutputLog> log) {
    return [log](const PcmOutputFormat&, PcmOutputQueue::BufferDone done, QString*) {
        log->done = std::move(done);
        return std::make_unique<FakeOutput>(log);
    };
}

std::unique_ptr<KVCAudioStreamPlayer> makePlayer(const MakePcmOutputQueue& make) {
    return std::make_unique<KVCAudioStreamPlayer>(44100, KVCAudioStreamPlayer::kFormatLinearPCM, 12,
                                                  2, 16, 1, make);
}

}  // namespace

TEST(KVCAudioStreamPlayer, ThreeBuffersThenTheListWaits) {
    auto log = std::make_shared<OutputLog>();
    auto player = makePlayer(fakeOutputs(log));
    for (int i = 0; i < 4; ++i)
        player->play(QByteArray(1000 + i, '\x01'));
    player->flushQueue();
    {
        std::lock_guard<std::mutex> guard(log->lock);
        EXPECT_EQ(log->starts, 1);
        ASSERT_EQ(log->enqueued.size(), 3u);
        EXPECT_EQ(log->enqueued[0], std::make_pair(0, qsizetype(1000)));
        EXPECT_EQ(log->enqueued[1], std::make_pair(1, qsizetype(1001)));
        EXPECT_EQ(log->enqueued[2], std::make_pair(2, qsizetype(1002)));
    }
    EXPECT_EQ(player->cachedCount(), 1);

    log->done(1);  // a buffer comes back: the waiting chunk goes into it
    player->flushQueue();
    {
        std::lock_guard<std::mutex> guard(log->lock);
        ASSERT_EQ(log->enqueued.size(), 4u);
        EXPECT_EQ(log->enqueued[3], std::make_pair(1, qsizetype(1003)));
    }
    EXPECT_EQ(player->cachedCount(), 0);

    // Buffers that come back to an empty list lower the count: the next chunk goes in directly.
    log->done(0);
    player->flushQueue();
    EXPECT_EQ(player->enqueuedCount(), 2);
    player->play(QByteArray(10, '\x02'));
    player->flushQueue();
    std::lock_guard<std::mutex> guard(log->lock);
    ASSERT_EQ(log->enqueued.size(), 5u);
    EXPECT_EQ(log->enqueued[4], std::make_pair(0, qsizetype(10)));
}

TEST(KVCAudioStreamPlayer, ChunksLargerThanABufferAreSplit) {
    auto log = std::make_shared<OutputLog>();
    auto player = makePlayer(fakeOutputs(log));
    player->play(QByteArray(2 * KVCAudioStreamPlayer::kBufferSize + 100, '\x03'));
    player->flushQueue();
    std::lock_guard<std::mutex> guard(log->lock);
    ASSERT_EQ(log->enqueued.size(), 3u);
    EXPECT_EQ(log->enqueued[0].second, KVCAudioStreamPlayer::kBufferSize);
    EXPECT_EQ(log->enqueued[1].second, KVCAudioStreamPlayer::kBufferSize);
    EXPECT_EQ(log->enqueued[2].second, 100);
}

TEST(KVCAudioStreamPlayer, PauseThenPlayStartsAgainAndStopForgetsTheOutput) {
    auto log = std::make_shared<OutputLog>();
    auto player = makePlayer(fakeOutputs(log));
    player->pause();  // not playing yet: nothing
    player->play(QByteArray(10, '\x01'));
    player->flushQueue();
    EXPECT_TRUE(player->isPlaying());
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    player->play(QByteArray(10, '\x01'));
    player->flushQueue();
    EXPECT_TRUE(player->isPlaying());
    player->stop();
    player->stop();  // harmless
    player->play(QByteArray(10, '\x01'));
    player->flushQueue();
    std::lock_guard<std::mutex> guard(log->lock);
    EXPECT_EQ(log->starts, 2);
    EXPECT_EQ(log->pauses, 1);
    EXPECT_EQ(log->stops, 1);
    EXPECT_EQ(log->enqueued.size(), 2u) << "nothing after the stop";
}

TEST(KVCAudioStreamPlayer, WithoutAnOutputItPlaysNothing) {
    const MakePcmOutputQueue failing = [](const PcmOutputFormat&, PcmOutputQueue::BufferDone,
                                          QString* error) -> std::unique_ptr<PcmOutputQueue> {
        *error = QStringLiteral("no server");
        return nullptr;
    };
    for (const MakePcmOutputQueue& make : {failing, MakePcmOutputQueue()}) {
        auto player = makePlayer(make);
        EXPECT_EQ(player->format().bytesPerFrame, 4u);
        EXPECT_EQ(player->format().bytesPerPacket, 4u);
        player->play(QByteArray(100, '\x01'));
        player->pause();
        player->stop();  // a player whose set-up failed: nothing happens
        player->flushQueue();
        EXPECT_FALSE(player->isPlaying());
    }
}
