#pragma once
// How long ago a receiver was last used, as the device tables show it.
#include <QString>

namespace kavora::KavoraGlobal {

// The time-ago text for a stored time t (seconds since 1970) seen at now: years, months (of 30
// days), days, hours or minutes, the first whose count is above 0; "1 minute" below a minute and
// for a time in the future.
QString usageHistory(double t, double now);
// The same at the current time.
QString usageHistory(double t);

// The key and the count that usageHistory formats.
struct UsageHistoryText {
    const char* key;
    int count;
};
UsageHistoryText usageHistoryText(double t, double now);

}  // namespace kavora::KavoraGlobal
