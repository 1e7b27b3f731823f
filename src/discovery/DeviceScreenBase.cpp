/*
 * Provides what the list and search screens share: the address or PIN field with its suggestions,
 * the connect button, the gear menu and clicks on the background. A policy holds the differences
 * between the two screens, and a connector, which may be absent, does the connecting. Typed text
 * passes through controlTextDidChange, which keeps the last accepted text in tmpEditVal_ and puts
 * it back when an edit is refused. Code that sets the field itself must keep that copy in step.
 */
#include "discovery/DeviceScreenBase.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QUrl>

#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"
#include "discovery/DeviceScreenConnector.h"
#include "discovery/InputFormatters.h"
#include "discovery/IpSuggestionPopup.h"
#include "discovery/IpSuggestions.h"
#include "discovery/ScreenPictures.h"
#include "widgets/KeyCodes.h"
#include "widgets/WidgetIcons.h"
#include "widgets/WidgetStyle.h"

namespace kavora {
namespace {

constexpr int kFieldHeight = 30;
constexpr int kButtonSize = 30;

}  // namespace

const DeviceScreenPolicy& DeviceScreenPolicy::list() {
    // Built at the first call and kept for the process, so the screens can hold a reference to it.
    static const DeviceScreenPolicy policy{kShowDeviceIpOrPinEdit, kShowViewSetButton, true};
    return policy;
}

const DeviceScreenPolicy& DeviceScreenPolicy::search() {
    static const DeviceScreenPolicy policy{kSearchDeviceIpOrPinEdit, kSearchViewSetButton, false};
    return policy;
}

// The popup is built on the field, so ipOrPinEdit_ must be declared before autoComplete_: members
// are initialised in the order of their declaration, not of this list.
DeviceScreenBase::DeviceScreenBase(const DeviceScreenPolicy& policy, QWidget* parent)
    : QWidget(parent),
      policy_(policy),
      revealFolder_(
          [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }),
      ipOrPinEdit_(new TextFieldExpand(this)),
      ipOrPinButton_(new ButtonExpand(this)),
      ipOrPinLine_(new QLabel(this)),
      inputEmptyTip_(new QLabel(this)),
      setButton_(new ButtonExpand(this)),
      autoComplete_(new IpSuggestionPopup(ipOrPinEdit_)) {
    setFixedSize(kScreenWidth, kScreenHeight);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    const QString placeholder = localizedString(QStringLiteral("SearchDevice_IPOrPinEdit"));
    ipOrPinEdit_->setObjectName(QStringLiteral("ipOrPinEdit"));
    ipOrPinEdit_->setPlaceholderText(placeholder);
    ipOrPinEdit_->setToolTip(placeholder);
    ipOrPinEdit_->setFrame(false);  // no focus ring: the underline marks the field
    ipOrPinEdit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    ipOrPinEdit_->setFont(style::font(16));
    ipOrPinEdit_->setStyleSheet(QStringLiteral("QLineEdit { color: black; background: white; }"));
    ipOrPinEdit_->setIdentifier(QString::fromLatin1(policy_.fieldIdentifier));
    ipOrPinEdit_->setTextFieldExpandDelegate(this);
    // Digits, letters and the full stop, at most kInputMaxLength: other edits are refused whole.
    pinOrIpFormatter_ = new PinOrIpFormatter(this);
    pinOrIpFormatter_->setInputMaxLength(kInputMaxLength);
    pinOrIpFormatter_->installOn(ipOrPinEdit_);
    // textEdited is sent for the user's edits but not for setText, so controlTextDidChange can
    // correct the field without calling itself again.
    connect(ipOrPinEdit_, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });

    ipOrPinButton_->setObjectName(QStringLiteral("ipOrPinButton"));
    ipOrPinButton_->setIcon(pictures::icon(QString::fromLatin1(pictures::kIpOrPinConnect), 26));
    ipOrPinButton_->setIconSize(QSize(26, 26));
    ipOrPinButton_->setToolTip(localizedString(QStringLiteral("ShowDevice_ConnectButton")));
    connect(ipOrPinButton_, &QAbstractButton::clicked, this,
            [this] { ipOrPinButtonClickAction(); });

    ipOrPinLine_->setObjectName(QStringLiteral("ipOrPinLine"));
    ipOrPinLine_->setScaledContents(true);

    inputEmptyTip_->setObjectName(QStringLiteral("inputEmptyTip"));
    inputEmptyTip_->setTextFormat(Qt::PlainText);
    inputEmptyTip_->setText(localizedString(QStringLiteral("InputEmptyTipContext")));
    inputEmptyTip_->setFont(style::font(12));
    inputEmptyTip_->setStyleSheet(QStringLiteral("color: #d93b36;"));
    inputEmptyTip_->hide();

    setButton_->setObjectName(QStringLiteral("setButton"));
    setButton_->setIdentifier(QString::fromLatin1(policy_.gearIdentifier));
    setButton_->setButtonExpandDelegate(this);
    setButton_->setIcon(icons::gearIcon(QColor(125, 125, 125), 22));
    setButton_->setIconSize(QSize(22, 22));
    setButton_->setGeometry(macRect(14, 14, 34, 34));

    connect(autoComplete_, &IpSuggestionPopup::didSelectItem, this,
            [this](const DeviceInformation& item) { didSelectSuggestion(item); });
}

DeviceScreenBase::~DeviceScreenBase() {
    // The field and the button are children, deleted only later by QWidget's destructor. Detaching
    // them here keeps them from calling back into a screen that is already partly destroyed.
    ipOrPinEdit_->setTextFieldExpandDelegate(nullptr);
    setButton_->setButtonExpandDelegate(nullptr);
}

void DeviceScreenBase::placeIpOrPinField(double x, double y, double width) {
    // The button sits inside the given width, with a gap of 8 before it. For a width of 300 the
    // field gets 300 - 30 - 8 = 262 and the button starts at x + 270; the underline is as wide as
    // the field, the tip as wide as the whole.
    ipOrPinEdit_->setGeometry(macRect(x, y, width - kButtonSize - 8, kFieldHeight));
    ipOrPinButton_->setGeometry(macRect(x + width - kButtonSize, y, kButtonSize, kButtonSize));
    ipOrPinLine_->setGeometry(macRect(x, y - 4, width - kButtonSize - 8, 2));
    ipOrPinLine_->setPixmap(pictures::picture(QString::fromLatin1(pictures::kIpOrPinLine), 8));
    inputEmptyTip_->setGeometry(macRect(x, y - 26, width, 18));
}

QString DeviceScreenBase::ipOrPinText() const {
    return TextInputFormatter::getObjectValue(ipOrPinEdit_->text());
}

void DeviceScreenBase::setIpOrPinText(const QString& text) {
    ipOrPinEdit_->setText(text);
    // setText does not reach controlTextDidChange, so the copy is updated here; otherwise the next
    // refused edit would bring back an older text.
    tmpEditVal_ = text;
}

void DeviceScreenBase::clearIpTextField() {
    ipOrPinEdit_->clear();
    tmpEditVal_.clear();
}

void DeviceScreenBase::showInputEmptyTip() {
    inputEmptyTip_->show();
}

void DeviceScreenBase::hideInputEmptyTip() {
    inputEmptyTip_->hide();
}

void DeviceScreenBase::closeSuggestions() {
    autoComplete_->close();
}

bool DeviceScreenBase::isContentView() const {
    // False as well when the parent is not a stacked widget, for instance before the screen has
    // become a page.
    const auto* window = qobject_cast<const QStackedWidget*>(parentWidget());
    return window && window->currentWidget() == this;
}

void DeviceScreenBase::setIpOrPinFieldShown(bool shown) {
    ipOrPinEdit_->setVisible(shown);
    ipOrPinLine_->setVisible(shown);
    ipOrPinButton_->setVisible(shown);
}

bool DeviceScreenBase::connectTipVisible() const {
    // Without a connector no connection can be under way, so typing stays allowed.
    return connector_ && connector_->isConnectTipVisible();
}

void DeviceScreenBase::controlTextDidChange() {
    if (connectTipVisible()) {  // no typing while a connection is being made
        // Undoes the edit with the last accepted text and leaves the suggestions and the
        // empty-field tip as they were.
        ipOrPinEdit_->setText(tmpEditVal_);
        return;
    }
    if (!inputEmptyTip_->isHidden()) inputEmptyTip_->hide();
    const QString text = ipOrPinEdit_->text();
    // Both branches use the addresses read at the last fieldMouseDown; they are not read again for
    // each keystroke. An emptied field offers the whole list again.
    if (text.isEmpty())
        autoComplete_->showItems(fiveConnectedIP_);
    else
        autoComplete_->refreshSuggestedItems(fiveConnectedIP_);
    // True means the text is accepted: it is cut to its first kInputMaxLength characters if
    // longer, and what the field then holds becomes the new copy. On false the copy goes back into
    // the field, so after an accepted "10.0" a refused edit leaves "10.0".
    if (KavoraGlobal::removeChinese(text)) {
        if (text.size() > kInputMaxLength) ipOrPinEdit_->setText(text.left(kInputMaxLength));
        tmpEditVal_ = ipOrPinEdit_->text();
    } else {
        ipOrPinEdit_->setText(tmpEditVal_);
    }
}

void DeviceScreenBase::fieldBecameFirstResponder() {
    // Arms fieldMouseDown for one click.
    isEditFirstResponser_ = true;
}

void DeviceScreenBase::fieldResignedFirstResponder() {
    isEditFirstResponser_ = false;
    // An empty field keeps its tip when focus leaves; the tip goes only once there is text.
    if (!ipOrPinEdit_->text().isEmpty()) inputEmptyTip_->hide();
}

void DeviceScreenBase::fieldMouseDown() {
    // Only the first click after the field gains focus opens the list. The flag is cleared below,
    // so further clicks in the focused field do nothing here until focus has been lost and gained
    // again.
    if (!isEditFirstResponser_) return;
    // Read afresh at this point, so addresses connected since the last time are offered.
    fiveConnectedIP_ = IpSuggestions::fiveConnectedIP();
    autoComplete_->showItems(fiveConnectedIP_);
    isEditFirstResponser_ = false;
}

void DeviceScreenBase::fieldEnterKeyUp(std::uint16_t keyCode) {
    // Return does the same as the connect button; other keys are ignored.
    if (keyCode != kReturnKeyCode) return;
    if (connector_) connector_->packIpOrPinConnect();
}

void DeviceScreenBase::ipOrPinButtonClickAction() {
    if (connector_) connector_->packIpOrPinConnect();
}

void DeviceScreenBase::didSelectSuggestion(const DeviceInformation& item) {
    if (connector_) connector_->connectBySuggestion(item.deviceIP);
    // Set directly, so it works even while the connecting tip blocks typing. The copy follows, and
    // an edit refused during the attempt restores this address.
    setIpOrPinText(item.deviceIP);
}

void DeviceScreenBase::popUpSettingsMenu() {
    // The previous menu is deleted from the event loop and not at once, since it may still be
    // handling an event.
    if (settingsMenu_) settingsMenu_->deleteLater();
    settingsMenu_ = SettingsMenu::build(menuActions_, this);
    SettingsMenu::popUp(settingsMenu_, this);
}

void DeviceScreenBase::showView_buttonExpand_mouseDownOperator(const QMouseEvent&) {
    // Both gear callbacks exist in this shared class, and the policy's identifier lets just the
    // matching one open the menu. The names are compared by content, not by pointer.
    if (qstrcmp(policy_.gearIdentifier, kShowViewSetButton) == 0) popUpSettingsMenu();
}

void DeviceScreenBase::searchView_buttonExpand_mouseDownOperator(const QMouseEvent&) {
    if (qstrcmp(policy_.gearIdentifier, kSearchViewSetButton) == 0) popUpSettingsMenu();
}

void DeviceScreenBase::mousePressEvent(QMouseEvent* event) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Each click is measured from the one before it, not from the first of the series. With an
    // interval of 400 ms, clicks at 0, 300 and 600 count 1, 2 and 3; one at 1200 comes 600 ms
    // later and starts again at 1.
    backgroundClicks_ = now - lastBackgroundClickMs_ <= QApplication::doubleClickInterval()
                            ? backgroundClicks_ + 1
                            : 1;
    lastBackgroundClickMs_ = now;
    // The count is not reset here, so each further quick click past the threshold reveals the
    // folder again.
    if (backgroundClicks_ >= kRevealClickCount && revealFolder_)
        revealFolder_(KavoraGlobal::appCachePath());
    // A click on the background takes the focus from the field. Under the list policy the focus
    // stays while the connecting tip is visible; under the search policy it goes in either case.
    if (!(policy_.keepsFocusWhileConnecting && connectTipVisible())) {
        if (QWidget* focused = window()->focusWidget()) focused->clearFocus();
    }
    QWidget::mousePressEvent(event);
}

}  // namespace kavora
