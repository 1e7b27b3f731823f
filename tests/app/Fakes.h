#pragma once
// Fakes of the neighbours AppDelegate and ReceiverService call; each call is written to one
// shared journal, so tests compare whole sequences.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

#include "app/DeviceScreens.h"
#include "app/HostPreviewParts.h"
#include "app/ReceiverService.h"
#include "app/SenderNamePrompt.h"
#include "support/NullBYOMManager.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace kavora::test {

// Thread-safe: the inbound server's callbacks run on threads of their own.
class Journal {
public:
    void add(const QString& entry);
    QStringList entries() const;
    void clear();
    // The entries after the first one that starts with prefix (all of them when none does).
    QStringList after(const QString& prefix) const;

private:
    mutable std::mutex lock_;
    QStringList entries_;
};

class FakeDecoder final : public PreviewDecoder {
public:
    explicit FakeDecoder(Journal& journal) : journal_(journal) {}
    void decodeFrameData(const std::uint8_t*, std::uint32_t length, int flag,
                         const QString& ip) override;
    void exitPreviewForAbnormalBySelf() override { journal_.add("decoder.exitPreview"); }
    void publish() override { journal_.add("decoder.publish"); }

private:
    Journal& journal_;
};

// The null bridge that writes down what the receiver service hands it.
class FakeBYOMManager final : public NullBYOMManager {
public:
    explicit FakeBYOMManager(Journal& journal) : journal_(journal) {}
    void decodeCameraFrame(const std::uint8_t*, std::uint32_t length, std::int8_t flag,
                           const QString& ip) override;
    void resetResampleValue() override { journal_.add("byom.resetResampleValue"); }
    void sendAudioData(const QByteArray& pcm) override;

private:
    Journal& journal_;
};

class FakeScreens final : public DeviceScreens {
public:
    explicit FakeScreens(Journal& journal) : journal_(journal) {}
    QWidget* listView() override;
    QWidget* searchView() override;
    void ssidDidChangeForWiFiInterfaceWithName(const QString& interfaceName) override {
        journal_.add("screens.ssidDidChange " + interfaceName);
    }
    QWidget* search = nullptr;

private:
    Journal& journal_;
};

class FakeSenderNamePrompt final : public SenderNamePrompt {
public:
    explicit FakeSenderNamePrompt(Journal& journal) : journal_(journal) {}
    void showFirstStartPrompt() override { journal_.add("senderName.firstStart"); }
    void showToEdit(const QString& name) override { journal_.add("senderName.edit " + name); }

private:
    Journal& journal_;
};

// The inbound service's functions: each call goes to the journal ("service.init" ...) and the
// records and handles are kept; handles are distinct fake pointers.
class FakeRaopService {
public:
    explicit FakeRaopService(Journal& journal) : journal_(journal) {}
    RaopServiceApi api();
    // Seams with only this service.
    ReceiverServiceSeams seams() {
        ReceiverServiceSeams s;
        s.service = api();
        return s;
    }
    std::vector<_tag_IFPCallBack*> initRecords;
    std::vector<airplay_raopservice_t> made, started, stopped, destroyed;

private:
    Journal& journal_;
    std::uintptr_t next_ = 0x1000;
};

}  // namespace kavora::test
