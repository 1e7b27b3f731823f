#pragma once
// The formatters of the address-or-PIN field and of the password field, as validators: an edit
// that would make the text longer than the maximum, or that inserts a character outside the
// allowed set, is refused whole (a paste is never cut); deletions always pass. The field's
// value is read back in upper case.
#include <QString>
#include <QValidator>
#include <cstdint>

class QLineEdit;

namespace kavora {

class TextInputFormatter : public QValidator {
    Q_OBJECT
public:
    // The error text of a refused character.
    static const QString kNotDigitsOrLetters;

    void setInputMaxLength(std::int32_t length) { inputMaxLength_ = length; }
    std::int32_t getInputMaxLength() const { return inputMaxLength_; }

    // The edit that turns original (its selection starting at originalSelectionStart) into
    // proposed (its selection starting at proposedSelectionStart): the text inserted is the part
    // of proposed between the two starts. error: "不是数字和字母" for a refused character,
    // empty otherwise.
    bool isPartialStringValid(const QString& proposed, qsizetype proposedSelectionStart,
                              const QString& original, qsizetype originalSelectionStart,
                              QString* error = nullptr) const;
    // The field's value: ASCII letters in upper case.
    static QString getObjectValue(const QString& text);

    // Becomes the field's validator and follows its text, the original of the next edit.
    void installOn(QLineEdit* field);
    QString lastErrorDescription() const { return lastError_; }

    // QValidator: the edit from the field's last text to input, the cursor at pos.
    State validate(QString& input, int& pos) const override;

protected:
    TextInputFormatter(QString allowed, QObject* parent);

private:
    QString allowed_;
    std::int32_t inputMaxLength_ = 0;
    QString original_;
    mutable QString lastError_;
};

// ASCII digits and letters and the full stop: an IPv4 address or a PIN.
class PinOrIpFormatter : public TextInputFormatter {
    Q_OBJECT
public:
    explicit PinOrIpFormatter(QObject* parent = nullptr);
};

// ASCII digits and letters: a receiver's password.
class PinFormatter : public TextInputFormatter {
    Q_OBJECT
public:
    explicit PinFormatter(QObject* parent = nullptr);
};

}  // namespace kavora
