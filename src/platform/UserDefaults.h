#pragma once
// The login user's preferences, kept in one INI file, private to the user (0600, its folder
// 0700 when made here or when it is the application's own). A stored value and a registered
// default are told apart: "absent" means no stored value, whatever the registered default says.
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <mutex>

namespace kavora {

class UserDefaults {
public:
    // The process's defaults: $KAVORA_DEFAULTS_FILE, else <config dir>/Kavora/<bundle id>.ini.
    static UserDefaults& standard();
    explicit UserDefaults(const QString& iniPath, bool applicationsOwnFolder = false);

    void registerDefaults(const QVariantMap& defaults);

    bool hasStoredValue(const QString& key) const;
    // The stored value, else the registered default, else an invalid QVariant.
    QVariant objectForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;  // empty when absent
    qint64 integerForKey(const QString& key) const;  // 0 when absent
    double doubleForKey(const QString& key) const;   // 0.0 when absent
    bool boolForKey(const QString& key) const;       // false when absent

    void setObject(const QString& key, const QVariant& value);
    void setString(const QString& key, const QString& value) { setObject(key, value); }
    void setInteger(const QString& key, qint64 value) { setObject(key, value); }
    void setDouble(const QString& key, double value) { setObject(key, value); }
    void setBool(const QString& key, bool value) { setObject(key, value); }
    void removeObjectForKey(const QString& key);

    // Values of a settings group (for example "Timings"), as key -> value.
    QVariantMap group(const QString& name) const;
    // Writes what changed; false when the file could not be written (a full disk).
    bool synchronize();
    QString fileName() const;

private:
    mutable std::mutex lock_;
    std::unique_ptr<QSettings> settings_;
    QVariantMap registered_;
};

}  // namespace kavora
