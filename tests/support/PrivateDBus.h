#pragma once
// A D-Bus daemon of one test: its own socket in a temporary folder, stopped with the object.
#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kavora::test {

class PrivateDBus {
public:
    PrivateDBus();
    ~PrivateDBus();
    PrivateDBus(const PrivateDBus&) = delete;
    PrivateDBus& operator=(const PrivateDBus&) = delete;

    // Empty when the daemon could not start.
    QString address() const { return address_; }
    // A new connection to this bus; closed when the bus stops.
    QDBusConnection connect();

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QStringList connectionNames_;
};

}  // namespace kavora::test
