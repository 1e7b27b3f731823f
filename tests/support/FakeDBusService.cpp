#include "support/FakeDBusService.h"

#include <atomic>

namespace kavora::test {
namespace {

QString uniqueConnectionName() {
    static std::atomic<int> next{0};
    return QStringLiteral("kavora-fake-service-%1").arg(++next);
}

}  // namespace

FakeDBusService::FakeDBusService(const QString& busAddress, QString serviceName)
    : serviceName_(std::move(serviceName)),
      connectionName_(uniqueConnectionName()),
      bus_(QDBusConnection::connectToBus(busAddress, connectionName_)),
      registered_(bus_.isConnected()) {
    thread_.setObjectName(QStringLiteral("fake ") + serviceName_);
}

FakeDBusService::~FakeDBusService() {
    bus_.unregisterService(serviceName_);
    for (const QString& path : paths_)
        bus_.unregisterObject(path, QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(connectionName_);
    thread_.quit();
    thread_.wait();
    objects_.clear();  // their thread has ended: nothing runs on them any more
}

bool FakeDBusService::start() {
    const bool named = registered_ && bus_.registerService(serviceName_);
    thread_.start();
    for (const auto& object : objects_)
        object->moveToThread(&thread_);
    return named;
}

}  // namespace kavora::test
