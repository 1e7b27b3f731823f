/*
 * Lets the line edit handle an event first, then passes it to the operator method that matches the
 * field's identifier. Clicks take a detour through a timer; Return and focus changes are reported
 * directly. The search and show fields report all of these, the device name and IP name fields
 * just Return. Without an operator the event is still logged, and an identifier that has no branch
 * for an event leads to a log line instead of a call.
 */
#include "widgets/TextFieldExpand.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <memory>

#include "core/Logger.h"
#include "core/Timings.h"
#include "widgets/KeyCodes.h"

namespace kavora {

TextFieldExpand::TextFieldExpand(QWidget* parent) : QLineEdit(parent) {}

void TextFieldExpand::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    // Qt's event object is not valid after this handler returns, so the delayed report needs a
    // clone. The shared pointer keeps it alive as long as the timer's lambda and frees it
    // afterwards.
    std::shared_ptr<QMouseEvent> copy(static_cast<QMouseEvent*>(event->clone()));
    // With the field as context, the timer's call is dropped if the field is destroyed before the
    // delay is over.
    QTimer::singleShot(static_cast<int>(Timings::current().textFieldMouseDown), this,
                       [this, copy] { packMouseDownEvent(*copy); });
}

// Identifier and operator are read when the delay has passed, not at the click, so a change made
// in between decides who gets the report.
void TextFieldExpand::packMouseDownEvent(const QMouseEvent& event) {
    if (identifier_ == QLatin1String(kShowDeviceIpOrPinEdit)) {
        KVLogInfo("-- showDeviceIpOrPinEdit mouseDown");
        if (delegate_) delegate_->show_TextFieldMouseDownOperator(event);
    } else if (identifier_ == QLatin1String(kSearchDeviceIpOrPinEdit)) {
        KVLogInfo("-- searchDeviceIpOrPinEdit mouseDown");
        if (delegate_) delegate_->search_TextFieldMouseDownOperator(event);
    } else {
        KVLogInfo("-- NSTextField mouseDown with identifer error --");
    }
}

void TextFieldExpand::keyPressEvent(QKeyEvent* event) {
    QLineEdit::keyPressEvent(event);
    KVSysLog("keyDown ========== ");
}

void TextFieldExpand::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    // A held key sends repeated releases marked as auto-repeat; skipping them gives one report for
    // one press, at the real release.
    if (!isReturnKey(*event) || event->isAutoRepeat()) return;
    event->accept();  // the field's own Return: windows behind it do not act on it again
    if (identifier_ == QLatin1String(kShowDeviceIpOrPinEdit)) {
        KVLogInfo("-- showDeviceIpOrPinEdit enterKeyUp");
        // The operator gets this constant in every branch, whichever key isReturnKey matched.
        if (delegate_) delegate_->show_EnterKeyIsUpOperator(kReturnKeyCode);
    } else if (identifier_ == QLatin1String(kSearchDeviceIpOrPinEdit)) {
        KVLogInfo("-- searchDeviceIpOrPinEdit enterKeyUp");
        if (delegate_) delegate_->search_EnterKeyIsUpOperator(kReturnKeyCode);
    } else if (identifier_ == QLatin1String(kModifyDeviceNameEdit)) {
        KVLogInfo("-- modifyDeviceNameEdit enterKeyUp");
        if (delegate_) delegate_->modifyDeviceName_EnterKeyIsUpOperator(kReturnKeyCode);
    } else if (identifier_ == QLatin1String(kEnterIpNameEdit)) {
        KVLogInfo("-- enterIpNameEdit enterKeyUp");
        if (delegate_) delegate_->enterPin_EnterKeyIsUpOperator(kReturnKeyCode);
    } else {
        KVLogInfo("-- NSTextField enterKeyUp with identifer error --");
    }
}

namespace {

// A pop-up over the field (its suggestions, a menu) or another window taking the keyboard for a
// while leaves the field its window's first responder: only real focus changes are reported.
bool staysFirstResponder(const QFocusEvent& event) {
    return event.reason() == Qt::PopupFocusReason || event.reason() == Qt::ActiveWindowFocusReason;
}

}  // namespace

void TextFieldExpand::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // A field without an identifier gains focus silently here, whereas focusOutEvent has no such
    // test and logs its loss as an identifier error.
    if (identifier_.isEmpty() || staysFirstResponder(*event)) return;
    if (identifier_ == QLatin1String(kShowDeviceIpOrPinEdit)) {
        KVLogInfo("-- showDeviceIpOrPinEdit becomeFirstResponder");
        if (delegate_) delegate_->show_becomeFirstResponderOperator();
    } else if (identifier_ == QLatin1String(kSearchDeviceIpOrPinEdit)) {
        KVLogInfo("-- searchDeviceIpOrPinEdit becomeFirstResponder");
        if (delegate_) delegate_->search_becomeFirstResponderOperator();
    } else {
        KVLogInfo("-- NSTextField becomeFirstResponder with identifer error --");
    }
}

void TextFieldExpand::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The same test as on gaining focus, so the two reports stay paired: a pop-up that opens and
    // closes over the field causes neither a resign nor a become.
    if (staysFirstResponder(*event)) return;
    if (identifier_ == QLatin1String(kShowDeviceIpOrPinEdit)) {
        KVLogInfo("-- showDeviceIpOrPinEdit resignFirstResponder");
        if (delegate_) delegate_->show_resignFirstResponderOperator();
    } else if (identifier_ == QLatin1String(kSearchDeviceIpOrPinEdit)) {
        KVLogInfo("-- searchDeviceIpOrPinEdit resignFirstResponder");
        if (delegate_) delegate_->search_resignFirstResponderOperator();
    } else {
        KVLogInfo("-- NSTextField resignFirstResponder with identifer error --");
    }
}

}  // namespace kavora
