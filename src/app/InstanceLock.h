#pragma once
// One running instance per user session: an exclusive lock on a file in the runtime folder
// ($XDG_RUNTIME_DIR), held until the process ends.
#include <QString>

namespace kavora {

class InstanceLock {
public:
    // <runtime folder>/<bundle id>.lock
    static QString defaultPath();
    explicit InstanceLock(QString path = defaultPath());
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this process holds the lock (now or from an earlier call); false when another
    // process holds it. A lock file that cannot be opened is logged and counts as held by us,
    // so the application still starts.
    bool tryAcquire();
    const QString& path() const { return path_; }

private:
    QString path_;
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace kavora
