/*
 * Moves the default sound output to the virtual device and back, with the name of the output left
 * behind kept in the user defaults, where it outlives the process. routeOutput() saves that name
 * before switching, setOutput() removes it once another output is the default, and
 * setDefaultOutput() and recoverAfterCrash() fall back on it through fallbackOutput(). The free
 * functions at the end build a new switcher over newly made outputs for each call, so only the
 * installed factory and the defaults carry over.
 */
#include "mirroring/AudioOutputSwitcher.h"

#include <mutex>

#include "core/Logger.h"
#include "core/UserDefaultsKeys.h"
#include "platform/AudioOutputs.h"
#include "platform/UserDefaults.h"

namespace kavora {
namespace {

// The plain lines of the output switch, with the system-log lines: in the log file, on the
// terminal only when it is verbose.
void print(const QString& text) {
    // The messages bring their own newlines, which a log line does not need.
    const QString line = text.trimmed();
    if (!line.isEmpty()) KVSysLog("{}", line);
}

}  // namespace

bool audio_device_name_matches(const QString& deviceName, const QString& wantedName) {
    return deviceName == wantedName;
}

AudioOutputSwitcher::AudioOutputSwitcher(AudioOutputs& outputs, UserDefaults& defaults)
    : outputs_(outputs), defaults_(defaults) {}

bool AudioOutputSwitcher::deviceExists(const QString& name) {
    // An output list that cannot be read counts as no such device.
    return !deviceFind(name).isEmpty();
}

QString AudioOutputSwitcher::deviceFind(const QString& name) {
    const auto names = outputs_.outputNames();
    // No value means the query itself failed, which is logged; a list without the name gives the
    // same empty result silently.
    if (!names) {
        print(
            QStringLiteral("Error in AudioObjectGetPropertyData: %1\n").arg(outputs_.lastError()));
        return {};
    }
    for (const QString& candidate : *names)
        if (audio_device_name_matches(candidate, name)) return candidate;
    return {};
}

QString AudioOutputSwitcher::defaultOutput() {
    const auto name = outputs_.defaultOutput();
    if (!name) return {};
    print(QStringLiteral("current output device get property no error\n"));
    return *name;
}

// A failed switch and a switch to the virtual output both leave the saved name in place for a
// later restore.
bool AudioOutputSwitcher::setOutput(const QString& name) {
    // deviceFind() gives an empty name for an unknown output; it stops here and never reaches the
    // sound server.
    const bool ok = !name.isEmpty() && outputs_.setDefaultOutput(name);
    if (ok) print(QStringLiteral("\n cheers, set output device id success!!!\n"));
    if (!outputs_.lastError().isEmpty()) print(outputs_.lastError() + QLatin1Char('\n'));
    print(QStringLiteral("set_output_device_id-------%1 , property_size = %2 \n").arg(name).arg(4));
    // Once the sound is off the virtual output, nothing is left to recover.
    if (ok && name != QLatin1String(kKavoraAudioDeviceName))
        defaults_.removeObjectForKey(kKavoraSavedAudioOutput);
    return ok;
}

// The saved name counts only while such an output is still listed. With "HDMI" saved and the
// outputs "KavoraAudio" and "Speakers", the result is "Speakers"; with an unreadable list it is
// empty.
QString AudioOutputSwitcher::fallbackOutput() {
    const QString saved = defaults_.stringForKey(kKavoraSavedAudioOutput);
    const QStringList names = outputs_.outputNames().value_or(QStringList{});
    if (!saved.isEmpty() && saved != QLatin1String(kKavoraAudioDeviceName) && names.contains(saved))
        return saved;
    for (const QString& name : names)
        if (name != QLatin1String(kKavoraAudioDeviceName)) return name;
    return {};
}

void AudioOutputSwitcher::setDefaultOutput(const QString& name) {
    QString target = deviceFind(name);
    // Leaving the sound on the virtual output after a cast would silence the machine.
    if (target.isEmpty() && defaultOutput() == QLatin1String(kKavoraAudioDeviceName)) {
        target = fallbackOutput();
        if (!target.isEmpty()) KVLogInfo("no output \"{}\": restoring \"{}\"", name, target);
    }
    // Still empty when nothing suitable was found; setOutput() then leaves the default as it is.
    setOutput(target);
}

void AudioOutputSwitcher::routeOutput(const QString& name) {
    const QString found = deviceFind(name);
    if (found == QLatin1String(kKavoraAudioDeviceName)) {
        const QString current = defaultOutput();
        // When the sound is already on the virtual output, a second routing must not overwrite the
        // saved name with "KavoraAudio" itself.
        if (!current.isEmpty() && current != found) {
            defaults_.setString(kKavoraSavedAudioOutput, current);
            defaults_.synchronize();  // on disk before the switch: a crash must find it
        }
    }
    setOutput(found);
}

void AudioOutputSwitcher::recoverAfterCrash() {
    if (defaultOutput() == QLatin1String(kKavoraAudioDeviceName)) {
        KVLogInfo("the default output is still \"{}\": restoring the output saved before",
                  kKavoraAudioDeviceName);
        // The saved name may be empty or its output gone; setDefaultOutput() then picks a
        // fallback, as the default is still the virtual output.
        setDefaultOutput(defaults_.stringForKey(kKavoraSavedAudioOutput));
    } else {
        // A leftover name would send a later restore back to an outdated choice.
        defaults_.removeObjectForKey(kKavoraSavedAudioOutput);
    }
}

namespace {

// A sound server that cannot be asked.
class NoAudioOutputs final : public AudioOutputs {
public:
    std::optional<QStringList> outputNames() override { return std::nullopt; }
    std::optional<QString> defaultOutput() override { return std::nullopt; }
    bool setDefaultOutput(const QString&) override { return false; }
    QString lastError() const override { return QStringLiteral("no sound server"); }
};

std::mutex& outputsLock() {
    static std::mutex lock;
    return lock;
}

std::function<std::unique_ptr<AudioOutputs>()>& outputsFactory() {
    static std::function<std::unique_ptr<AudioOutputs>()> factory;
    return factory;
}

template <typename Fn>
auto withSwitcher(Fn&& fn) {
    // Copied under the lock but called outside it, so that a slow connection does not hold up
    // other threads.
    std::function<std::unique_ptr<AudioOutputs>()> factory;
    {
        std::lock_guard guard(outputsLock());
        factory = outputsFactory();
    }
    std::unique_ptr<AudioOutputs> outputs = factory ? factory() : nullptr;
    if (!outputs) outputs = std::make_unique<NoAudioOutputs>();
    // The switcher holds only references, so the outputs must live until fn has returned.
    AudioOutputSwitcher switcher(*outputs, UserDefaults::standard());
    return fn(switcher);
}

}  // namespace

void setAudioOutputs(std::function<std::unique_ptr<AudioOutputs>()> makeOutputs) {
    std::lock_guard guard(outputsLock());
    // Calls already under way keep the factory they copied; later ones use the new one.
    outputsFactory() = std::move(makeOutputs);
}

bool audio_device_exists(const QString& name) {
    return withSwitcher([&](AudioOutputSwitcher& s) { return s.deviceExists(name); });
}
QString audio_device_find(const QString& name) {
    return withSwitcher([&](AudioOutputSwitcher& s) { return s.deviceFind(name); });
}
QString audio_get_default_output() {
    return withSwitcher([](AudioOutputSwitcher& s) { return s.defaultOutput(); });
}
void audio_set_default_output(const QString& name) {
    withSwitcher([&](AudioOutputSwitcher& s) { s.setDefaultOutput(name); });
}
void audio_route_output(const QString& name) {
    withSwitcher([&](AudioOutputSwitcher& s) { s.routeOutput(name); });
}
void audio_recover_default_output() {
    withSwitcher([](AudioOutputSwitcher& s) { s.recoverAfterCrash(); });
}

}  // namespace kavora
