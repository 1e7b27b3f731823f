/*
 * Asks for the name stored under kKavoraMacClientName and cleans it before saving. Confirm and
 * Enter take the same path and store the typed name. Cancel leaves the stored name alone unless
 * the first-start prompt is pending; then it stores the login name or, if that comes out empty,
 * the host name. The pending state is the confirm button's identifier, set by showForFirstStart
 * and cleared by a successful confirm or by cancel.
 */
#include "widgets/ModifyDeviceNameWindowController.h"

#include <QSysInfo>

#include "core/KavoraGlobal.h"
#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "core/SenderName.h"
#include "core/UserDefaultsKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "widgets/FlatButton.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/WidgetIcons.h"
#include "widgets/WidgetNotifications.h"
#include "widgets/WidgetStyle.h"

namespace kavora {
namespace {

// Example with count 13: if an emoji fills units 12 and 13, counted from 0, unit 12 is a high
// surrogate, so the cut moves to 12 and the whole emoji goes. For a text longer than count, count
// must be at least 1, because unit count - 1 is read.
QString firstUnits(const QString& text, int count) {
    if (text.size() <= count) return text;
    // A cut between the halves of a surrogate pair drops the lone half.
    const int cut = text.at(count - 1).isHighSurrogate() ? count - 1 : count;
    return text.left(cut);
}

}  // namespace

ModifyDeviceNameWindowController* ModifyDeviceNameWindowController::sharedInteractionTipWindow() {
    return sharedWindow<ModifyDeviceNameWindowController>();
}

ModifyDeviceNameWindowController::ModifyDeviceNameWindowController()
    : PromptWindow(icons::deviceNameImage(56), localizedString(QStringLiteral("CancelButton")),
                   localizedString(QStringLiteral("ConfirmButton"))) {
    title_->setStringValue(localizedString(QStringLiteral("ModifyDeviceName_TipTittle")));
    text_->setStringValue(localizedString(QStringLiteral("ModifyDeviceName_TipContent")));

    editBox_ = new TextFieldExpand(this);
    editBox_->setFont(style::font(14));
    editBox_->setFixedSize(kContentWidth, 36);
    editBox_->setStyleSheet(style::fieldStyleSheet());
    const UserDefaults& defaults = UserDefaults::standard();
    // A stored name is shown as it is; the login name is offered only when none is stored. This
    // runs once, at construction: showForDeviceNameItem reloads the field later, while
    // showForFirstStart keeps what is in it.
    editBox_->setText(defaults.hasStoredValue(QString::fromLatin1(kKavoraMacClientName))
                          ? defaults.stringForKey(QString::fromLatin1(kKavoraMacClientName))
                          : sanitizedDeviceName(loginUserName()));
    editBox_->setTextFieldExpandDelegate(this);
    editBox_->setIdentifier(QString::fromLatin1(kModifyDeviceNameEdit));
    addContent(editBox_, 18);

    inputEmptyTip_ =
        new PlainTextLabel(localizedString(QStringLiteral("InputEmptyTipContext")), this);
    style::styleInputEmptyTip(inputEmptyTip_, kContentWidth);
    addContent(inputEmptyTip_, 6);

    // Connected only now because the handler uses inputEmptyTip_, which must exist before the
    // field can report a change.
    connect(editBox_, &QLineEdit::textChanged, this, [this] { controlTextDidChange(); });
    connect(this, &TipWindow::windowWillClose, this, [this] { afterCloseWindowPack(); });
}

void ModifyDeviceNameWindowController::showForFirstStart() {
    showWindow();
    setFloatingLevel();
    primary_->setIdentifier(QString::fromLatin1(kFirstNoDeviceName));
    editBox_->setFocus();
}

void ModifyDeviceNameWindowController::showForDeviceNameItem() {
    showWindow();
    editBox_->setText(
        UserDefaults::standard().stringForKey(QString::fromLatin1(kKavoraMacClientName)));
    editBox_->setFocus();
}

QString ModifyDeviceNameWindowController::sanitizedDeviceName(const QString& name) {
    QString kept;
    kept.reserve(name.size());
    // Control characters go before the trim, so that spaces behind them are trimmed as well: a
    // tab, a space and "Anna" become "Anna". The length limit comes last and counts only what was
    // kept.
    for (const QChar c : name)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f) kept.append(c);
    return firstUnits(kept.trimmed(), kDeviceNameMaxLength);
}

void ModifyDeviceNameWindowController::controlTextDidChange() {
    if (!inputEmptyTip_->isHidden()) inputEmptyTip_->hide();
    const QString text = editBox_->text();
    // Setting the shortened text emits textChanged and enters this method again; the text then
    // fits, so the recursion stops after one step.
    if (text.size() > kDeviceNameMaxLength)
        editBox_->setText(firstUnits(text, kDeviceNameMaxLength));
}

// Changes the mark only when it holds the first-time value; a missing or different value stays as
// it is. Both answers call this first, so even a confirm with an empty name moves the mark.
void ModifyDeviceNameWindowController::markNotFirstTimeInstall() {
    UserDefaults& defaults = UserDefaults::standard();
    const QString key = QString::fromLatin1(kKavoraClientFirstTimeInstall);
    if (defaults.stringForKey(key) == QLatin1String(kIsFirstTimeInstall))
        defaults.setString(key, QString::fromLatin1(kNotFirstTimeInstall));
}

void ModifyDeviceNameWindowController::modifyDeviceName_confirmButtonClickAction() {
    modifyDeviceName_inputEnterKeyAction();
}

void ModifyDeviceNameWindowController::modifyDeviceName_EnterKeyIsUpOperator(std::uint16_t) {
    modifyDeviceName_inputEnterKeyAction();
}

void ModifyDeviceNameWindowController::modifyDeviceName_inputEnterKeyAction() {
    markNotFirstTimeInstall();
    const QString name = sanitizedDeviceName(editBox_->text());
    // The window stays open and the button keeps its identifier, so cancelling a first-start
    // prompt after this still stores a fallback name.
    if (name.isEmpty()) {
        inputEmptyTip_->show();
        KVSysLog("the enter modify device name is empty!~~");
        return;
    }
    primary_->setIdentifier(QString());
    UserDefaults::standard().setString(QString::fromLatin1(kKavoraMacClientName), name);
    // The name is stored before the notification goes out, so an observer that reads the setting
    // finds the new one.
    if (KavoraGlobal::getIsConnecting())
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kSendClientInformation));
    close();
}

void ModifyDeviceNameWindowController::modifyDeviceName_cancelButtonClickAction() {
    markNotFirstTimeInstall();
    if (primary_->identifier() == QLatin1String(kFirstNoDeviceName)) {
        primary_->setIdentifier(QString());
        QString login = sanitizedDeviceName(loginUserName());
        // A login name made only of control characters or white space ends up empty. The host name
        // goes through the same limit: "office-desktop-07" is stored as "office-deskto".
        if (login.isEmpty()) login = sanitizedDeviceName(QSysInfo::machineHostName());
        UserDefaults::standard().setString(QString::fromLatin1(kKavoraMacClientName), login);
    }
    close();
}

// The window is shared and shown again, so the empty-name tip must not carry over to the next
// showing.
void ModifyDeviceNameWindowController::afterCloseWindowPack() {
    inputEmptyTip_->hide();
}

}  // namespace kavora
