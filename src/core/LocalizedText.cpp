/*
 * Looks up interface texts by key and fills in their placeholders. The first lookup loads every
 * JSON file in the strings resource folder into one table, which later calls share unchanged.
 */
#include "core/LocalizedText.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

namespace kavora {
namespace {

const QHash<QString, QString>& table() {
    static const QHash<QString, QString> texts = [] {
        QHash<QString, QString> all;
        const QDir dir(QStringLiteral(":/strings"));
        for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) continue;
            // A file that does not parse yields an empty object and adds nothing. When two files
            // hold the same key, the one read later wins.
            const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
            for (auto it = object.begin(); it != object.end(); ++it)
                all.insert(it.key(), it.value().toString());
        }
        return all;
    }();
    return texts;
}

}  // namespace

QString localizedString(const QString& key) {
    // An unknown key comes back as its own text; hasLocalizedString tells the two cases apart.
    return table().value(key, key);
}

bool hasLocalizedString(const QString& key) {
    return table().contains(key);
}

QString localizedFormat(const QString& key, const QStringList& arguments) {
    const QString format = localizedString(key);
    static const QRegularExpression placeholder(QStringLiteral("%(@|l?[dus]|ld|lu)"));
    QString out;
    qsizetype last = 0;
    int index = 0;
    // Matching runs over the format alone, so a "%d" inside an argument stays as it is. Arguments
    // are used in order: "%@ of %d" with only "2" gives "2 of ", and surplus arguments are
    // ignored.
    auto it = placeholder.globalMatch(format);
    while (it.hasNext()) {
        const auto match = it.next();
        out += format.mid(last, match.capturedStart() - last);
        out += index < arguments.size() ? arguments.at(index) : QString();
        ++index;
        last = match.capturedEnd();
    }
    out += format.mid(last);
    return out;
}

}  // namespace kavora
