#pragma once
// A line edit that also reports Return (on release), clicks and focus changes to an operator,
// told apart by the field's identifier. Editing is the line edit's own.
#include <QLineEdit>
#include <QString>
#include <cstdint>

class QMouseEvent;

namespace kavora {

// Identifiers of the fields, set by their owners.
inline constexpr char kShowDeviceIpOrPinEdit[] = "showDeviceIpOrPinEdit";
inline constexpr char kSearchDeviceIpOrPinEdit[] = "searchDeviceIpOrPinEdit";
inline constexpr char kModifyDeviceNameEdit[] = "modifyDeviceNameEdit";
inline constexpr char kEnterIpNameEdit[] = "enterIpNameEdit";

// Every operation is optional: the empty bodies are skipped silently.
class TextFieldExpandOperator {
public:
    virtual ~TextFieldExpandOperator() = default;
    virtual void show_becomeFirstResponderOperator() {}
    virtual void show_TextFieldMouseDownOperator(const QMouseEvent& /*event*/) {}
    virtual void show_EnterKeyIsUpOperator(std::uint16_t /*keyCode*/) {}
    virtual void show_resignFirstResponderOperator() {}
    virtual void search_becomeFirstResponderOperator() {}
    virtual void search_TextFieldMouseDownOperator(const QMouseEvent& /*event*/) {}
    virtual void search_EnterKeyIsUpOperator(std::uint16_t /*keyCode*/) {}
    virtual void search_resignFirstResponderOperator() {}
    virtual void modifyDeviceName_EnterKeyIsUpOperator(std::uint16_t /*keyCode*/) {}
    virtual void enterPin_EnterKeyIsUpOperator(std::uint16_t /*keyCode*/) {}
};

class TextFieldExpand : public QLineEdit {
    Q_OBJECT
public:
    explicit TextFieldExpand(QWidget* parent = nullptr);

    QString identifier() const { return identifier_; }
    void setIdentifier(const QString& identifier) { identifier_ = identifier; }
    // Not owned; the operator outlives the field or clears itself here first.
    TextFieldExpandOperator* textFieldExpandDelegate() const { return delegate_; }
    void setTextFieldExpandDelegate(TextFieldExpandOperator* delegate) { delegate_ = delegate; }

    // A click, reported a moment after it happened (the field has placed its cursor by then).
    void packMouseDownEvent(const QMouseEvent& event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString identifier_;
    TextFieldExpandOperator* delegate_ = nullptr;
};

}  // namespace kavora
