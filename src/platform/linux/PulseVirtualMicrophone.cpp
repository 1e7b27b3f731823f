// The virtual microphone as a PulseAudio pipe source: the server reads the source's samples from
// a FIFO in a private folder of ours, and every datagram that reaches our loopback port from
// this machine is written into it. A full FIFO (nobody records) drops whole frames only, so the
// samples never slip out of step.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QRegularExpression>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "core/Logger.h"
#include "platform/AsyncUdpSocket.h"
#include "platform/SerialQueue.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/PulseConnection.h"

namespace kavora {
namespace {

// Feeds received sound into a pipe source that programs can record from. start() builds the chain
// in the order its parts depend on each other (folder, source module, FIFO, socket), and a failure
// after the folder calls stop(), which takes down whatever exists. Datagrams then arrive on the
// socket's queue in udpSocketDidReceiveData(), which shares the FIFO with stop() under lock_.
// feeding_ tells that start() succeeded and stop() has not been called since, not that anybody
// records.
constexpr int kRate = 44100;
constexpr int kChannels = 2;
// Two float32 samples, 8 bytes.
constexpr qsizetype kFrameBytes = kChannels * 4;

// Compares the text only, so "localhost" and "::1" are refused as well.
bool isLoopback(const QString& host) {
    return host.startsWith(QLatin1String("127."));
}

// A private folder for the FIFO whose path the server's module arguments can carry unquoted.
QString makePrivateFolder() {
    // Characters that need no quoting in module arguments, which are split at spaces. A runtime
    // folder with others gives way to the temporary one, and the whole path is tested again below,
    // since that one may hold them too.
    const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._-]+$"));
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !plain.match(base).hasMatch()) base = QDir::tempPath();
    // mkdtemp() writes the real name over the six X's in place, hence a byte array of our own, and
    // makes the folder accessible to this user alone. An empty result means failure.
    QByteArray path = (base + QStringLiteral("/kavora-mic-XXXXXX")).toUtf8();
    if (!plain.match(QString::fromUtf8(path)).hasMatch() || !::mkdtemp(path.data())) return {};
    return QString::fromUtf8(path);
}

class PulseVirtualMicrophone : public VirtualMicrophone, public AsyncUdpSocketDelegate {
public:
    ~PulseVirtualMicrophone() override { stop(); }

    bool start(const QString& name, const QString& host, quint16 port) override {
        stop();
        if (!isValidPulseName(name) || !isLoopback(host)) return false;
        folder_ = makePrivateFolder();
        if (folder_.isEmpty()) return false;
        const QString fifo = folder_ + QStringLiteral("/input");
        if (!loadSource(name, fifo)) {
            stop();
            return false;
        }
        {
            std::lock_guard guard(lock_);
            // Needs the loaded module, which makes the FIFO and reads it: with O_NONBLOCK, opening
            // for writing fails while nobody has the other end open. Later writes to a full FIFO
            // return instead of blocking the socket's queue.
            fifo_ = ::open(fifo.toUtf8().constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        }
        if (fifo_ < 0) {
            stop();
            return false;
        }
        socket_ = std::make_unique<AsyncUdpSocket>(
            this, std::make_shared<SerialQueue>("virtual-microphone"));
        SocketError error;
        if (!socket_->bindToPort(port, {host, false}, &error)) {
            KVLogWarn("virtual microphone: cannot listen on {}:{}", host.toStdString(), port);
            stop();
            return false;
        }
        socket_->beginReceiving();
        feeding_ = true;
        return true;
    }

    void stop() override {
        feeding_ = false;
        if (socket_) {
            socket_->setDelegate(nullptr);
            socket_->close();
            socket_.reset();
        }
        {
            // A datagram handler still running ends its write before the close, or finds fifo_ at
            // -1. Without the lock it could write to a closed descriptor, or to one whose number
            // was reused.
            std::lock_guard guard(lock_);
            if (fifo_ >= 0) ::close(fifo_);
            fifo_ = -1;
            partial_.clear();
        }
        if (loadedModule_) {
            QString error;
            if (auto connection = PulseConnection::open("Kavora", &error))
                connection->unloadModule(*loadedModule_);
            loadedModule_.reset();
        }
        // Last, after the module that reads the FIFO was asked to go.
        if (!folder_.isEmpty()) QDir(folder_).removeRecursively();
        folder_.clear();
    }

    bool isFeeding() const override { return feeding_; }
    quint16 port() const override { return socket_ ? socket_->localPort() : 0; }

private:
    bool loadSource(const QString& name, const QString& fifo) {
        QString error;
        auto connection = PulseConnection::open("Kavora", &error);
        if (!connection) return false;
        const auto sources = connection->sourceNames();
        if (!sources) return false;
        // A taken name is refused rather than shared, because that source does not read our FIFO.
        for (const QString& source : *sources)
            if (source == name) {
                KVLogWarn("virtual microphone: a source \"{}\" exists already and is not ours",
                          name.toStdString());
                return false;
            }
        // Format, rate and channels must match what the senders deliver, as the FIFO carries bare
        // samples without a header.
        const QString arguments = QStringLiteral(
                                      "source_name=%1 file=%2 format=float32le rate=%3 "
                                      "channels=%4 source_properties=device.description=%1")
                                      .arg(name, fifo)
                                      .arg(kRate)
                                      .arg(kChannels);
        loadedModule_ = connection->loadModule("module-pipe-source", arguments);
        return loadedModule_.has_value();
    }

    // The socket's queue.
    void udpSocketDidReceiveData(AsyncUdpSocket*, const QByteArray& data, const QString& fromHost,
                                 quint16) override {
        // A size that is no multiple of 8 would shift the samples after it: 3840 bytes (480
        // frames) pass, 3844 do not.
        if (!isLoopback(fromHost) || data.isEmpty() || data.size() % kFrameBytes != 0) return;
        std::lock_guard guard(lock_);
        if (fifo_ < 0) return;
        // The rest of a frame that the last write cut goes first.
        const QByteArray bytes = partial_ + data;
        partial_.clear();
        const auto written = ::write(fifo_, bytes.constData(), static_cast<size_t>(bytes.size()));
        const qsizetype done = written < 0 ? 0 : written;
        const qsizetype cut = done % kFrameBytes;
        if (cut != 0) partial_ = bytes.mid(done, kFrameBytes - cut);
    }

    std::unique_ptr<AsyncUdpSocket> socket_;
    std::optional<std::uint32_t> loadedModule_;
    QString folder_;
    std::atomic<bool> feeding_{false};
    std::mutex lock_;  // the FIFO and the cut frame, between the socket's queue and stop()
    int fifo_ = -1;
    QByteArray partial_;
};

}  // namespace

std::unique_ptr<VirtualMicrophone> makePulseVirtualMicrophone() {
    return std::make_unique<PulseVirtualMicrophone>();
}

}  // namespace kavora
