/*
 * Turns calls on the fakes into text entries in the shared journal, where tests compare them as
 * exact strings, so wording and order here are part of what tests expect. The journal locks around
 * each access and hands out copies, so a reader is not disturbed by later calls. The fake service
 * also keeps records and handles, outside that lock.
 */
#include "Fakes.h"

#include <QLabel>
#include <cstdint>

namespace kavora::test {

void Journal::add(const QString& entry) {
    std::lock_guard guard(lock_);
    entries_ << entry;
}

QStringList Journal::entries() const {
    std::lock_guard guard(lock_);
    return entries_;
}

void Journal::clear() {
    std::lock_guard guard(lock_);
    entries_.clear();
}

// For entries a, b, c the prefix "a" gives b, c; a match on the last entry gives an empty list.
QStringList Journal::after(const QString& prefix) const {
    std::lock_guard guard(lock_);
    for (qsizetype i = 0; i < entries_.size(); ++i)
        if (entries_[i].startsWith(prefix)) return entries_.mid(i + 1);
    return entries_;
}

void FakeDecoder::decodeFrameData(const std::uint8_t*, std::uint32_t length, int flag,
                                  const QString& ip) {
    journal_.add(
        QStringLiteral("decoder.decode flag=%1 len=%2 ip=%3").arg(flag).arg(length).arg(ip));
}

// The flag is widened to int because an 8-bit integer is a character type and could be formatted
// as a character, not as a number.
void FakeBYOMManager::decodeCameraFrame(const std::uint8_t*, std::uint32_t length, std::int8_t flag,
                                        const QString& ip) {
    journal_.add(QStringLiteral("byom.decodeCameraFrame flag=%1 len=%2 ip=%3")
                     .arg(int(flag))
                     .arg(length)
                     .arg(ip));
}

void FakeBYOMManager::sendAudioData(const QByteArray& pcm) {
    journal_.add(QStringLiteral("byom.sendAudioData len=%1").arg(pcm.size()));
}

QWidget* FakeScreens::listView() {
    journal_.add("screens.listView");
    return new QLabel("list");
}

QWidget* FakeScreens::searchView() {
    journal_.add("screens.searchView");
    search = new QLabel("search");
    return search;
}

// The functions capture this, so the fake must outlive any service that holds them.
RaopServiceApi FakeRaopService::api() {
    RaopServiceApi api;
    api.init = [this](_tag_IFPCallBack* record) {
        journal_.add("service.init");
        initRecords.push_back(record);
        // Counts up from 0x1000, so the first handle is 0x1010 and the second 0x1020. They are
        // only compared, never dereferenced.
        made.push_back(reinterpret_cast<airplay_raopservice_t>(next_ += 0x10));
        return made.back();
    };
    api.start = [this](airplay_raopservice_t handle) {
        journal_.add("service.start");
        started.push_back(handle);
    };
    api.stop = [this](airplay_raopservice_t handle) {
        journal_.add("service.stop");
        stopped.push_back(handle);
    };
    api.destroy = [this](airplay_raopservice_t handle) {
        journal_.add("service.destroy");
        destroyed.push_back(handle);
    };
    return api;
}

}  // namespace kavora::test
