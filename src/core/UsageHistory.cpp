/*
 * Turns the distance between two times into a text key and a count, then into localized text. The
 * units are tried from the largest down, so the order of the table decides the result.
 */
#include "core/UsageHistory.h"

#include <QDateTime>
#include <QStringList>
#include <cmath>

#include "core/LocalizedText.h"

namespace kavora::KavoraGlobal {

UsageHistoryText usageHistoryText(double t, double now) {
    const double e = now - t;
    struct Unit {
        double seconds;
        const char* one;
        const char* many;
    };
    static constexpr Unit kUnits[] = {
        {3600.0 * 24 * 365, "Timestamp_year", "Timestamp_years"},
        {3600.0 * 24 * 30, "Timestamp_month", "Timestamp_months"},
        {3600.0 * 24, "Timestamp_day", "Timestamp_days"},
        {3600.0, "Timestamp_hours", "Timestamp_hours"},
        {60.0, "Timestamp_minutes", "Timestamp_minutes"},
    };
    for (const Unit& unit : kUnits) {
        // For 90000 s, years and months truncate to 0 and days to 1, which gives "Timestamp_day"
        // with 1. 360 days give 12 months, since a year needs 365. A future time gives a count of
        // 0 or below for each unit and falls through.
        const double count = std::trunc(e / unit.seconds);  // toward zero
        if (count > 0) {
            // Beyond the 32-bit range only for stored times far in the past.
            const int n = count > 2147483647.0 ? 2147483647 : static_cast<int>(count);
            return {n == 1 ? unit.one : unit.many, n};
        }
    }
    return {"Timestamp_minute", 1};
}

QString usageHistory(double t, double now) {
    const UsageHistoryText text = usageHistoryText(t, now);
    return localizedFormat(QString::fromLatin1(text.key), {QString::number(text.count)});
}

QString usageHistory(double t) {
    return usageHistory(t, static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

}  // namespace kavora::KavoraGlobal
