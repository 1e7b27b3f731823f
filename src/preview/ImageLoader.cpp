/*
 * Requests snapshots at a steady pace and rebuilds each JPEG from its datagrams. The worker in
 * run() posts getImage to the main queue; answers come back through udpSocketDidReceiveData to
 * unpack, which passes a finished image to the delegate. The assembly fields need no lock because
 * the worker never touches them.
 */
#include "preview/ImageLoader.h"

#include <QDateTime>
#include <QHostAddress>
#include <QtEndian>

#include "core/CommandDatagram.h"
#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "platform/MainQueue.h"

namespace kavora {

namespace {

std::uint32_t wordAt(const QByteArray& datagram, int offset) {
    return qFromBigEndian<std::uint32_t>(datagram.constData() + offset);
}

}  // namespace

ImageLoader::ImageLoader(const QString& ip)
    : mIPAddress_(ip),
      udpSocket_(std::make_unique<AsyncUdpSocket>(static_cast<AsyncUdpSocketDelegate*>(this))),
      alive_(std::make_shared<Alive>()) {
    // Posted requests hold this shared record instead of the loader itself, so one that runs after
    // the destructor finds a null loader and does nothing.
    alive_->loader = this;
}

ImageLoader::~ImageLoader() {
    // The worker must be joined first: run() reads alive_ and is this class's override, so neither
    // may go while it loops.
    stop();
    alive_->loader = nullptr;
    udpSocket_->setDelegate(nullptr);
    udpSocket_->close();
}

void ImageLoader::run() {
    // Zero lies far in the past on the epoch clock, so the first request goes out without a wait.
    std::int64_t last = 0;
    while (isRunning()) {
        const std::int64_t interval = Timings::current().snapshotRequestInterval;
        const std::int64_t now = timeGetTime();
        if (now - last < interval) {
            // With last 5000, interval 1000 and now 5400 this sleeps 601 ms and wakes at 6001,
            // just past the due time. stop() cuts the sleep short, and the loop condition then
            // ends the run.
            sleepFor(last + interval + 1 - now);
            continue;
        }
        MainQueue::async([alive = alive_] {
            if (alive->loader) alive->loader->getImage();
        });
        last = now;
    }
}

void ImageLoader::getImage() {
    if (!receiving_) {
        udpSocket_->beginReceiving();
        receiving_ = true;
    }
    udpSocket_->sendData(CommandDatagram::build(CommandDatagram::kKindSnapshot,
                                                QByteArray(CommandDatagram::kSnapshotCommand)),
                         mIPAddress_, NetworkPorts::current().discovery, -1, kSendTag);
}

void ImageLoader::udpSocketDidReceiveData(AsyncUdpSocket*, const QByteArray& data,
                                          const QString& fromHost, quint16) {
    // Answers still arriving after stop() are discarded here.
    if (isRunning()) unpack(fromHost, data);
}

void ImageLoader::dropImage() {
    mCanDecode_ = false;
    m_byteArray_.clear();
}

void ImageLoader::unpack(const QString& fromHost, const QByteArray& datagram) {
    if (QHostAddress(fromHost) != QHostAddress(mIPAddress_)) return;
    if (datagram.size() < kHeaderSize) return;
    if (wordAt(datagram, 0) != 1) return;
    const std::int64_t jpegLength = wordAt(datagram, 16);
    const std::int64_t index = wordAt(datagram, 20);
    const std::int64_t lastIndex = wordAt(datagram, 24);
    const std::int64_t payloadLength = wordAt(datagram, 36);
    // The lengths are unsigned 32-bit words held in 64 bits, so neither this comparison nor the
    // sums below can overflow. Bytes beyond the announced payload are tolerated and left out by
    // mid().
    if (payloadLength > datagram.size() - kHeaderSize) {
        KVLogWarn("snapshot fragment of {} bytes announces {} bytes of payload", datagram.size(),
                  payloadLength);
        return;
    }
    if (jpegLength <= 0 || jpegLength > kMaxJpegLength) {
        KVLogWarn("snapshot of {} bytes announced; at most {} are taken", jpegLength,
                  kMaxJpegLength);
        return;
    }
    const QByteArray payload = datagram.mid(kHeaderSize, static_cast<qsizetype>(payloadLength));

    if (index == 0) {
        // A new image; one that did not complete is lost.
        m_byteArray_.clear();
        mCanDecode_ = payloadLength <= jpegLength;
        if (mCanDecode_) m_byteArray_ = payload;
        mJpgLenght_ = jpegLength;
        mLastIndex_ = lastIndex;
    } else if (mCanDecode_ && index == mNum_ + 1 && jpegLength == mJpgLenght_ &&
               lastIndex == mLastIndex_ && m_byteArray_.size() + payloadLength <= jpegLength) {
        // With J 3000 and L 2, payloads of 1400, 1400 and 200 bytes grow the image to 1400, 2800
        // and 3000.
        m_byteArray_.append(payload);
    } else {
        dropImage();
    }
    // Recorded even for a dropped fragment; that cannot revive the image, since mCanDecode_ stays
    // false until the next fragment 0.
    mNum_ = index;
    if (!mCanDecode_ || index != mLastIndex_) return;

    // Taken before dropImage clears the buffer. The state is reset before the delegate runs, so a
    // repeated last fragment with an index above 0 cannot deliver the image twice.
    const QByteArray image = m_byteArray_;
    dropImage();
    // Reaching the last index does not prove completeness: the payloads may total less than J.
    if (image.size() != mJpgLenght_ || isJPEGValid(image) != 0) return;
    if (isRunning() && delegate_) delegate_->onImageCaptured(image);
}

int ImageLoader::isJPEGValid(const QByteArray& data) {
    if (data.size() < 4) return 1;
    if (std::uint8_t(data[0]) != 0xFF || std::uint8_t(data[1]) != 0xD8) return 2;
    if (std::uint8_t(data[data.size() - 2]) != 0xFF || std::uint8_t(data[data.size() - 1]) != 0xD9)
        return 3;
    return 0;
}

std::int64_t ImageLoader::timeGetTime() {
    return QDateTime::currentMSecsSinceEpoch();
}

}  // namespace kavora
