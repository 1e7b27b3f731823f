/*
 * Layers an INI file over a map of registered defaults: reads try the stored settings first and
 * then the map, while writes go to the settings alone, so registering a default saves nothing. The
 * typed getters read through objectForKey, which gives the lock back before they convert. The lock
 * is not recursive, so a method holding it must not call another that takes it.
 */
#include "platform/UserDefaults.h"

#include <QDir>
#include <QStandardPaths>

#include <QFileInfo>

#include "platform/BundleInfo.h"
#include "platform/PrivateFiles.h"

namespace kavora {

UserDefaults& UserDefaults::standard() {
    // Built once, on the first call, so a later change of the variable has no effect. When the
    // variable names the file, an existing folder keeps its mode, since others may share it.
    static UserDefaults defaults(
        [] {
            QString path = qEnvironmentVariable("KAVORA_DEFAULTS_FILE");
            if (path.isEmpty()) {
                path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                       "/Kavora/" + QString::fromLatin1(kBundleIdentifier) + ".ini";
            }
            return path;
        }(),
        qEnvironmentVariableIsEmpty("KAVORA_DEFAULTS_FILE"));
    return defaults;
}

UserDefaults::UserDefaults(const QString& iniPath, bool applicationsOwnFolder) {
    // The file exists, private, before the settings write it: their atomic rewrite keeps the
    // mode of the file it replaces.
    makePrivateFolder(QFileInfo(iniPath).path(), applicationsOwnFolder);
    makePrivateFile(iniPath);
    settings_ = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

void UserDefaults::registerDefaults(const QVariantMap& defaults) {
    std::lock_guard guard(lock_);
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        registered_.insert(it.key(), *it);
}

bool UserDefaults::hasStoredValue(const QString& key) const {
    std::lock_guard guard(lock_);
    return settings_->contains(key);
}

QVariant UserDefaults::objectForKey(const QString& key) const {
    std::lock_guard guard(lock_);
    // Presence decides, not content: a stored 0 or empty string hides the registered default.
    if (settings_->contains(key)) return settings_->value(key);
    return registered_.value(key);
}

QString UserDefaults::stringForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    return v.isValid() ? v.toString() : QString();
}

qint64 UserDefaults::integerForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (!v.isValid()) return 0;
    bool ok = false;
    qint64 n = v.toLongLong(&ok);
    if (ok) return n;
    // "2.7" fails as an integer, parses as a double and is cut to 2; "abc" fails both and gives 0.
    const double d = v.toDouble(&ok);  // "1.0" stored by another writer
    return ok ? static_cast<qint64>(d) : 0;
}

double UserDefaults::doubleForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    return v.isValid() ? v.toDouble() : 0.0;
}

bool UserDefaults::boolForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (!v.isValid()) return false;
    const QString s = v.toString().trimmed().toLower();
    // Other text must parse as a nonzero integer: "1" is true, "on" is false.
    if (s == "true" || s == "yes") return true;
    return v.toLongLong() != 0;
}

void UserDefaults::setObject(const QString& key, const QVariant& value) {
    std::lock_guard guard(lock_);
    settings_->setValue(key, value);
}

void UserDefaults::removeObjectForKey(const QString& key) {
    std::lock_guard guard(lock_);
    settings_->remove(key);
}

QVariantMap UserDefaults::group(const QString& name) const {
    std::lock_guard guard(lock_);
    QVariantMap values;
    // The group prefix is state of the shared settings object, so the lock is held until
    // endGroup(). Registered defaults are not included.
    settings_->beginGroup(name);
    for (const QString& key : settings_->childKeys())
        values.insert(key, settings_->value(key));
    settings_->endGroup();
    return values;
}

bool UserDefaults::synchronize() {
    std::lock_guard guard(lock_);
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

QString UserDefaults::fileName() const {
    std::lock_guard guard(lock_);
    return settings_->fileName();
}

}  // namespace kavora
