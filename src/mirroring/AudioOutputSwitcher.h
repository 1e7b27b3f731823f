#pragma once
// Switching the machine's default sound output: to the virtual output "KavoraAudio" while a cast
// runs, and back afterwards. Outputs are named by their exact names (case matters, nothing is
// trimmed); the saved output is a name too. Diagnostics go to standard output.
//
// Routing to "KavoraAudio" persists the output it switches away from (user default
// "KavoraSavedAudioOutput") until an output other than "KavoraAudio" is set again, so that
// restoring without a usable saved output, and a start after a crash, bring that output back;
// with nothing persisted they pick the first output that is not "KavoraAudio".
#include <QString>
#include <functional>
#include <memory>

namespace kavora {

class AudioOutputs;
class UserDefaults;

// The virtual output a cast routes the system sound to.
inline constexpr char kKavoraAudioDeviceName[] = "KavoraAudio";

class AudioOutputSwitcher {
public:
    AudioOutputSwitcher(AudioOutputs& outputs, UserDefaults& defaults);

    bool deviceExists(const QString& name);
    // The first output of exactly that name; empty when there is none.
    QString deviceFind(const QString& name);
    // Empty when it cannot be read.
    QString defaultOutput();
    // Makes the output the default, moving running streams along. A name that no output has
    // changes nothing, unless the default is still "KavoraAudio": then the output routing had
    // saved, else the first other output, is restored.
    void setDefaultOutput(const QString& name);
    // Makes the output of exactly this name the default; no such output changes nothing.
    void routeOutput(const QString& name);
    // At start: a default left on "KavoraAudio" by a cast that never ended is restored.
    void recoverAfterCrash();

private:
    bool setOutput(const QString& name);
    QString fallbackOutput();

    AudioOutputs& outputs_;
    UserDefaults& defaults_;
};

// The same over the process's sound server (the outputs that setAudioOutputs installed; none
// installed: every call fails as a server that cannot be asked) and the standard user defaults,
// for the session screen and the application's quit path.
bool audio_device_exists(const QString& name);
QString audio_device_find(const QString& name);
bool audio_device_name_matches(const QString& deviceName, const QString& wantedName);
QString audio_get_default_output();
void audio_set_default_output(const QString& name);
void audio_route_output(const QString& name);
void audio_recover_default_output();
// Installs what the functions above ask; each call makes its own connection. Any thread.
void setAudioOutputs(std::function<std::unique_ptr<AudioOutputs>()> makeOutputs);

}  // namespace kavora
