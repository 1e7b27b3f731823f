#pragma once
// Keeps the machine from idle-sleeping while the application runs: an "idle" inhibitor of the
// login manager, held as long as the object lives.
#include <QString>
#include <memory>

class QDBusConnection;

namespace kavora {

class IdleInhibitor {
public:
    // Asks the login manager on the system bus. None, with the reason in *error, where there is
    // no system bus or no login manager.
    static std::unique_ptr<IdleInhibitor> begin(const QString& who, const QString& why,
                                                QString* error);
    // The same on a given bus (tests run a login manager of their own).
    static std::unique_ptr<IdleInhibitor> begin(const QDBusConnection& bus, const QString& who,
                                                const QString& why, QString* error);
    // Closing the descriptor releases the inhibitor.
    ~IdleInhibitor();
    IdleInhibitor(const IdleInhibitor&) = delete;
    IdleInhibitor& operator=(const IdleInhibitor&) = delete;

    int fd() const { return fd_; }

private:
    explicit IdleInhibitor(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace kavora
