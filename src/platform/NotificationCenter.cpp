/*
 * Keeps a list of observers and calls those that match a posted name synchronously on the posting
 * thread. lock_ guards the list, while each entry's callLock guards its call and its alive flag,
 * so callbacks run without lock_ and may themselves add, remove or post. Removal first takes
 * entries off the list and then marks them dead, which also reaches a post that copied them
 * earlier.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>

namespace kavora {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, QObject* owner,
                                                          Callback callback) {
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->owner = owner;
    entry->callback = std::move(callback);
    {
        std::lock_guard guard(lock_);
        entry->token = nextToken_++;
        entries_.push_back(entry);
    }
    // Each registration has its own connection, which runs on the thread that destroys the owner.
    // If the observer was removed before, its token matches nothing.
    if (owner) {
        Token token = entry->token;
        QObject::connect(owner, &QObject::destroyed, [this, token] { removeObserver(token); });
    }
    return entry->token;
}

void NotificationCenter::removeWhere(const std::function<bool(const Entry&)>& match) {
    std::vector<std::shared_ptr<Entry>> removed;
    {
        std::lock_guard guard(lock_);
        // The stable form keeps the remaining observers in the order they were added, which is the
        // order of post().
        auto it = std::stable_partition(entries_.begin(), entries_.end(),
                                        [&](const auto& e) { return !match(*e); });
        removed.assign(it, entries_.end());
        entries_.erase(it, entries_.end());
    }
    for (auto& entry : removed) {
        // Waits for a call running on another thread. The mutex is recursive, so a callback can
        // remove its own observer without blocking itself.
        std::lock_guard call(entry->callLock);
        entry->alive = false;
    }
}

void NotificationCenter::removeObserver(Token token) {
    removeWhere([token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::removeObserver(QObject* owner) {
    if (!owner) return;
    removeWhere([owner](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeObserver(QObject* owner, const QString& name) {
    if (!owner) return;
    removeWhere([owner, &name](const Entry& e) { return e.owner == owner && e.name == name; });
}

void NotificationCenter::post(const QString& name, const QVariant& object,
                              const QVariantMap& userInfo) {
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard guard(lock_);
        for (const auto& e : entries_)
            if (e->name == name) matching.push_back(e);
    }
    const Notification note{name, object, userInfo};
    for (auto& entry : matching) {
        std::lock_guard call(entry->callLock);
        // The observer may have been removed after the copy was made, even by an earlier callback
        // of this same post.
        if (entry->alive) entry->callback(note);
    }
}

int NotificationCenter::observerCount(const QString& name) const {
    std::lock_guard guard(lock_);
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [&](const auto& e) { return e->name == name; }));
}

}  // namespace kavora
