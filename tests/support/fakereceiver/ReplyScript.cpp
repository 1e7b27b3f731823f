#include "fakereceiver/ReplyScript.h"

#include <QRegularExpression>

namespace kavora::fake {

ReplyRule::Matcher startsWith(const QByteArray& prefix) {
    return [prefix](const QByteArray& message) { return message.startsWith(prefix); };
}

ReplyRule::Matcher contains(const QByteArray& part) {
    return [part](const QByteArray& message) { return message.contains(part); };
}

ReplyRule::Matcher matchesRegex(const QString& pattern) {
    // Compiled once and kept in the matcher. The search is unanchored, so the pattern may match
    // anywhere in the message.
    const QRegularExpression expression(pattern);
    return [expression](const QByteArray& message) {
        return expression.match(QString::fromUtf8(message)).hasMatch();
    };
}

ReplyRule replyWith(ReplyRule::Matcher match, const QByteArray& bytes) {
    ReplyRule rule;
    rule.match = std::move(match);
    rule.reply = [bytes](const QByteArray&) { return bytes; };
    return rule;
}

void ReplyScript::add(ReplyRule rule) {
    std::lock_guard guard(lock_);
    rules_.push_back(std::move(rule));
}

void ReplyScript::clear() {
    std::lock_guard guard(lock_);
    rules_.clear();
}

void ReplyScript::setSilent(bool silent) {
    std::lock_guard guard(lock_);
    silent_ = silent;
}

bool ReplyScript::isSilent() const {
    std::lock_guard guard(lock_);
    return silent_;
}

std::optional<ReplyAction> ReplyScript::onMessage(const QByteArray& message) {
    return fire(false, message);
}

std::optional<ReplyAction> ReplyScript::onConnect() {
    return fire(true, {});
}

std::optional<ReplyAction> ReplyScript::fire(bool connecting, const QByteArray& message) {
    std::lock_guard guard(lock_);
    if (silent_) return std::nullopt;
    for (ReplyRule& rule : rules_) {
        if (rule.onConnect != connecting || rule.times == 0) continue;
        if (!connecting && rule.match && !rule.match(message)) continue;
        if (rule.times > 0) --rule.times;
        ReplyAction action;
        if (rule.reply) action.bytes = rule.reply(message);
        action.close = rule.close;
        action.reset = rule.reset;
        action.delayMs = rule.delayMs;
        action.held = rule.held;
        action.morePieces = rule.morePieces;
        action.gapMs = rule.gapMs;
        return action;
    }
    return std::nullopt;
}

std::optional<ReplyRule> ReplyScript::parse(const QString& text, QString* error) {
    const QStringList parts = text.split(QStringLiteral("=>"));
    if (parts.size() < 2 || parts.size() > 3 || parts[0].isEmpty()) {
        if (error) *error = QStringLiteral("expected PATTERN=>REPLY[=>close|reset]: %1").arg(text);
        return std::nullopt;
    }
    ReplyRule rule;
    if (parts[0] == QLatin1String("@connect")) {
        rule.onConnect = true;
    } else {
        const QRegularExpression expression(parts[0]);
        if (!expression.isValid()) {
            if (error)
                *error =
                    QStringLiteral("bad pattern %1: %2").arg(parts[0], expression.errorString());
            return std::nullopt;
        }
        rule.match = matchesRegex(parts[0]);
    }
    if (parts.size() == 3) {
        if (parts[2] == QLatin1String("reset")) {
            rule.reset = true;
        } else if (parts[2] == QLatin1String("close")) {
            rule.close = true;
        } else {
            if (error)
                *error = QStringLiteral("only \"close\" or \"reset\" may follow the reply: %1")
                             .arg(text);
            return std::nullopt;
        }
    }
    const QByteArray bytes = unescapeBytes(parts[1]);
    if (!bytes.isEmpty()) rule.reply = [bytes](const QByteArray&) { return bytes; };
    rule.description = text;
    return rule;
}

QByteArray unescapeBytes(const QString& text) {
    const QByteArray in = text.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept.
        if (in[i] != '\\' || i + 1 == in.size()) {
            out += in[i];
            continue;
        }
        const char c = in[++i];
        switch (c) {
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                bool ok = false;
                const int value = in.mid(i + 1, 2).toInt(&ok, 16);
                // Both digits must be there: "\x41" becomes "A", while "\x4" at the end of the
                // text stays as written. In that case only "\x" is added here and the loop copies
                // the rest.
                if (ok && i + 2 < in.size()) {
                    out += static_cast<char>(value);
                    i += 2;
                } else {
                    out += "\\x";
                }
                break;
            }
            default:
                out += c;  // "\\" and anything else stand for themselves
        }
    }
    return out;
}

QString escapeBytes(const QByteArray& bytes) {
    QString out;
    for (const char c : bytes) {
        // Plain char may be signed, which would make bytes from 0x80 up negative and spoil the
        // range test and the hex output below.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r') {
            out += QStringLiteral("\\r");
        } else if (c == '\n') {
            out += QStringLiteral("\\n");
        } else if (c == '\t') {
            out += QStringLiteral("\\t");
        } else if (c == '\\') {
            out += QStringLiteral("\\\\");
        } else if (u < 0x20 || u >= 0x7f) {
            // Padded to two digits, the form unescapeBytes() reads back: byte 1 becomes "\x01".
            // UTF-8 letters outside ASCII come out byte by byte.
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        } else {
            out += QLatin1Char(c);
        }
    }
    return out;
}

}  // namespace kavora::fake
