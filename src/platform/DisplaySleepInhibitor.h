#pragma once
// Keeps the display from blanking and locking while a cast runs: an inhibitor of the desktop's
// screen saver (org.freedesktop.ScreenSaver on the session bus), released once, when the object
// goes.
#include <QDBusConnection>
#include <QString>
#include <memory>

namespace kavora {

class DisplaySleepInhibitor {
public:
    // On the session bus. None, with the reason in *error, where no screen saver answers.
    static std::unique_ptr<DisplaySleepInhibitor> begin(const QString& who, const QString& why,
                                                        QString* error);
    static std::unique_ptr<DisplaySleepInhibitor> begin(const QDBusConnection& bus,
                                                        const QString& who, const QString& why,
                                                        QString* error);
    ~DisplaySleepInhibitor();
    DisplaySleepInhibitor(const DisplaySleepInhibitor&) = delete;
    DisplaySleepInhibitor& operator=(const DisplaySleepInhibitor&) = delete;

    quint32 cookie() const { return cookie_; }

private:
    DisplaySleepInhibitor(const QDBusConnection& bus, quint32 cookie)
        : bus_(bus), cookie_(cookie) {}
    QDBusConnection bus_;
    quint32 cookie_;
};

}  // namespace kavora
