#pragma once
// Texts shown to the user, looked up by key. The tables are the JSON files under
// resources/strings/ (one per subsystem); a key that no table has is shown as itself.
#include <QString>

namespace kavora {

QString localizedString(const QString& key);
// The same, with "%@" and "%d"-style placeholders filled in order by the arguments.
QString localizedFormat(const QString& key, const QStringList& arguments);
bool hasLocalizedString(const QString& key);

}  // namespace kavora
