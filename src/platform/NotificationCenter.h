#pragma once
// Named notifications. A post calls every observer of that name on the poster's thread, in the
// order they were added. Observers are removed explicitly or when their owner is destroyed;
// an owner living on another thread than its posters removes itself in its destructor.
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kavora {

struct Notification {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;
    using Token = std::uint64_t;

    static NotificationCenter& defaultCenter();

    // owner may be null; then only the returned token removes the observer.
    Token addObserver(const QString& name, QObject* owner, Callback callback);
    void removeObserver(Token token);
    void removeObserver(QObject* owner);
    void removeObserver(QObject* owner, const QString& name);

    void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});
    int observerCount(const QString& name) const;

private:
    struct Entry {
        Token token;
        QString name;
        QObject* owner;
        Callback callback;
        std::recursive_mutex callLock;  // held while calling; removal waits for a running call
        bool alive = true;
    };
    void removeWhere(const std::function<bool(const Entry&)>& match);

    mutable std::mutex lock_;
    std::vector<std::shared_ptr<Entry>> entries_;
    Token nextToken_ = 1;
};

}  // namespace kavora
