#pragma once
// The snapshot preview of receivers without a screen stream: asks the receiver for a JPEG of its
// screen every Timings::snapshotRequestInterval (the "getScreenCap" command datagram to its UDP
// port NetworkPorts::discovery), reassembles the fragments of each answer and hands every
// complete, well-formed JPEG to its delegate.
//
// An answer is fragments behind a 44-byte header of big-endian words: marker 1 at 0, the JPEG's
// length J at 16, the fragment's index C at 20, the last fragment's index L at 24, the payload's
// length P at 36, the receiver's rotation at 40. An image is complete when fragments 0..L arrived
// in order and their payloads total J bytes; it is handed over at fragment L (also when L is 0).
// A gap, a fragment out of order or one that disagrees with its image about J or L drops the
// image until the next fragment 0. Datagrams from anyone but the receiver, shorter than their
// header and payload, or announcing more than kMaxJpegLength are ignored.
//
// Threads: the worker only paces the requests; the socket, the reassembly and the delegate live
// on the main thread, where the loader is made, stopped and destroyed.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

#include "platform/AsyncUdpSocket.h"
#include "preview/cast_thread.h"

namespace kavora {

class NSPreviewImageDelegate {
public:
    virtual ~NSPreviewImageDelegate() = default;
    // One snapshot, the JPEG's bytes; main thread.
    virtual void onImageCaptured(const QByteArray& /*jpeg*/) {}
};

class ImageLoader final : public cast_thread, private AsyncUdpSocketDelegate {
public:
    static constexpr int kHeaderSize = 44;
    static constexpr std::int64_t kMaxJpegLength = 16 * 1024 * 1024;
    static constexpr long kReceiveTag = 13;
    static constexpr long kSendTag = 9;

    // For the receiver at ip (dotted IPv4).
    explicit ImageLoader(const QString& ip);
    ~ImageLoader() override;

    // Held weakly; none to stop the hand-over.
    void setPreviewDelegate(NSPreviewImageDelegate* delegate) { delegate_ = delegate; }

    // Sends one request (main thread).
    void getImage();
    // Takes one answer datagram (main thread).
    void unpack(const QString& fromHost, const QByteArray& datagram);

    // 0 for a well-formed JPEG (FF D8 first, FF D9 last); 1 shorter than 4 bytes, 2 no FF D8,
    // 3 no FF D9.
    static int isJPEGValid(const QByteArray& data);
    // Wall-clock milliseconds since 1970.
    static std::int64_t timeGetTime();

protected:
    void run() override;

private:
    struct Alive {
        ImageLoader* loader = nullptr;
    };

    void udpSocketDidReceiveData(AsyncUdpSocket* sock, const QByteArray& data,
                                 const QString& fromHost, quint16 fromPort) override;
    void dropImage();

    QString mIPAddress_;
    std::unique_ptr<AsyncUdpSocket> udpSocket_;
    bool receiving_ = false;
    std::shared_ptr<Alive> alive_;
    NSPreviewImageDelegate* delegate_ = nullptr;

    // The image being assembled.
    QByteArray m_byteArray_;
    std::int64_t mNum_ = 0;  // the last fragment taken
    bool mCanDecode_ = false;
    std::int64_t mJpgLenght_ = 0;
    std::int64_t mLastIndex_ = 0;
};

}  // namespace kavora
