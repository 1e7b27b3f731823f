#pragma once
// A fake service on a (private) bus: it owns its name there and answers from a thread of its
// own, so that the blocking calls the code under test makes on the main thread are answered.
// Its objects are registered while they still live on the test's thread (the bus gives an object
// helpers of its own as children, which it cannot do for an object of another thread) and move
// to the service's thread, with those helpers, when it starts. They are the service's and go
// after its thread has ended.
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QObject>
#include <QString>
#include <QThread>
#include <memory>
#include <type_traits>
#include <vector>

namespace kavora::test {

class FakeDBusService {
public:
    FakeDBusService(const QString& busAddress, QString serviceName);
    ~FakeDBusService();
    FakeDBusService(const FakeDBusService&) = delete;
    FakeDBusService& operator=(const FakeDBusService&) = delete;

    // Serves the object at path (its slots; a virtual object also every path below); before
    // start(). The object stays usable through the pointer returned.
    template <typename T>
    T* add(const QString& path, std::unique_ptr<T> object) {
        T* raw = object.get();
        if constexpr (std::is_base_of_v<QDBusVirtualObject, T>) {
            registered_ =
                registered_ && bus_.registerVirtualObject(path, raw, QDBusConnection::SubPath);
        } else {
            registered_ =
                registered_ && bus_.registerObject(path, raw, QDBusConnection::ExportAllSlots);
        }
        paths_.push_back(path);
        objects_.push_back(std::move(object));
        return raw;
    }
    // Takes the name and answers from now on; false when the bus refused the name or an object.
    bool start();
    // The service's own connection, to send signals on.
    QDBusConnection& connection() { return bus_; }

private:
    QString serviceName_;
    QString connectionName_;
    QDBusConnection bus_;
    bool registered_ = false;
    QThread thread_;
    std::vector<QString> paths_;
    std::vector<std::unique_ptr<QObject>> objects_;
};

}  // namespace kavora::test
