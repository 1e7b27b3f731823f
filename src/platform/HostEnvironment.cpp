/*
 * Keeps the process-wide environment behind one mutex and supplies an empty one when none is
 * installed.
 */
#include "platform/HostEnvironment.h"

#include <mutex>

namespace kavora {
namespace {

// A machine that tells nothing: before the application installs its own.
class EmptyHostEnvironment final : public HostEnvironment {
public:
    std::optional<QByteArray> readFile(const QString&) const override { return std::nullopt; }
    QMap<QString, QString> linkTargets(const QString&) const override { return {}; }
    QList<NetworkInterfaceEntry> networkInterfaces() const override { return {}; }
    QString userName() const override { return {}; }
};

// A local static, so it is ready even for callers that run during static initialisation.
std::mutex& environmentLock() {
    static std::mutex lock;
    return lock;
}

// Call only with environmentLock() held.
std::shared_ptr<const HostEnvironment>& installed() {
    static std::shared_ptr<const HostEnvironment> environment;
    return environment;
}

}  // namespace

std::shared_ptr<const HostEnvironment> hostEnvironment() {
    std::lock_guard guard(environmentLock());
    if (!installed()) installed() = std::make_shared<EmptyHostEnvironment>();
    // The returned copy keeps its environment alive after a replacement.
    return installed();
}

void setHostEnvironment(std::shared_ptr<const HostEnvironment> environment) {
    std::lock_guard guard(environmentLock());
    // Installing null brings back the empty environment at the next read.
    installed() = std::move(environment);
}

}  // namespace kavora
