/*
 * Decides whether an edit of a text field may stand, from the new text's length and the characters
 * added. installOn ties a formatter to a field and keeps original_ at the field's last text;
 * validate compares that with the new text to find the inserted part, which isPartialStringValid
 * checks. The two subclasses differ only in their allowed characters.
 */
#include "discovery/InputFormatters.h"

#include <QLineEdit>
#include <algorithm>

namespace kavora {
namespace {

constexpr char kDigitsAndLetters[] =
    "1234567890qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM";

qsizetype commonPrefixLength(const QString& a, const QString& b) {
    const qsizetype limit = std::min(a.size(), b.size());
    qsizetype n = 0;
    while (n < limit && a.at(n) == b.at(n))
        ++n;
    return n;
}

}  // namespace

const QString TextInputFormatter::kNotDigitsOrLetters = QStringLiteral("不是数字和字母");

TextInputFormatter::TextInputFormatter(QString allowed, QObject* parent)
    : QValidator(parent), allowed_(std::move(allowed)) {}

bool TextInputFormatter::isPartialStringValid(const QString& proposed,
                                              qsizetype proposedSelectionStart,
                                              const QString& /*original*/,
                                              qsizetype originalSelectionStart,
                                              QString* error) const {
    if (error) error->clear();
    if (proposed.isEmpty()) return true;
    // inputMaxLength_ starts at 0, so until it is set any text but an empty one is refused. A
    // refusal for length leaves the error empty.
    if (proposed.size() > inputMaxLength_) return false;
    if (proposedSelectionStart <= originalSelectionStart) return true;  // nothing inserted
    const QString inserted =
        proposed.mid(originalSelectionStart, proposedSelectionStart - originalSelectionStart);
    for (const QChar c : inserted) {
        if (!allowed_.contains(c)) {
            if (error) *error = kNotDigitsOrLetters;
            return false;
        }
    }
    return true;
}

QString TextInputFormatter::getObjectValue(const QString& text) {
    QString value = text;
    // Only a to z change; QString::toUpper would also alter other letters and could lengthen the
    // text.
    for (QChar& c : value)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
    return value;
}

void TextInputFormatter::installOn(QLineEdit* field) {
    original_ = field->text();
    field->setValidator(this);
    // textChanged comes after validate has accepted the edit, so validate still sees the text
    // before it. With a single original_, a formatter can follow only one field.
    connect(field, &QLineEdit::textChanged, this,
            [this](const QString& text) { original_ = text; });
}

QValidator::State TextInputFormatter::validate(QString& input, int& pos) const {
    // A typed or pasted text ends at the cursor, and what follows the cursor is the original's
    // end: what lies between the common start and the cursor is what was inserted.
    const qsizetype cursor = std::clamp<qsizetype>(pos, 0, input.size());
    const qsizetype tail = input.size() - cursor;
    // Cutting off the unchanged tail keeps a repeated character from passing as common text.
    // Typing 1 before "11" gives "111" with the cursor at 1: tail is 2, head is empty and start is
    // 0, so the new 1 gets checked.
    const QString head = original_.left(std::max<qsizetype>(0, original_.size() - tail));
    const qsizetype start = commonPrefixLength(head, input.left(cursor));
    const bool valid = isPartialStringValid(input, cursor, original_, start, &lastError_);
    return valid ? Acceptable : Invalid;
}

PinOrIpFormatter::PinOrIpFormatter(QObject* parent)
    : TextInputFormatter(QString::fromLatin1(kDigitsAndLetters) + QLatin1Char('.'), parent) {}

PinFormatter::PinFormatter(QObject* parent)
    : TextInputFormatter(QString::fromLatin1(kDigitsAndLetters), parent) {}

}  // namespace kavora
