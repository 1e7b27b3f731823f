/*
 * Builds the password window and keeps the input in two places: the field, and tmpEditVal_ as the
 * last accepted reading of it. Each edit by the user passes through controlTextDidChange, which
 * either refreshes that copy or puts it back into the field. Confirm and the Enter key test and
 * send the copy, not the field. Closing clears both, so the password has to be handed on before
 * the window closes.
 */
#include "discovery/EnterPinWindowController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/KavoraGlobalCommands.h"
#include "core/LocalizedText.h"
#include "core/TextHelpers.h"
#include "discovery/ConnectWindowActions.h"
#include "discovery/InputFormatters.h"
#include "widgets/FlatButton.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/WidgetStyle.h"

namespace kavora {
namespace {

constexpr int kContentWidth = 320;
constexpr int kCutLength = 12;  // UTF-16 code units

}  // namespace

EnterPinWindowController* EnterPinWindowController::sharedInteractionTipWindow() {
    return sharedWindow<EnterPinWindowController>();
}

EnterPinWindowController::EnterPinWindowController() {
    setWindowTitle(QString());  // the title line says it all
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 24);
    layout->setSpacing(0);
    // Ties the window to the layout's size hint: it cannot be resized by hand and follows its
    // contents.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    tipTittle_ = new PlainTextLabel(this);
    tipTittle_->setFont(style::font(16, true));
    tipTittle_->setTextColor(style::kTitleText);
    tipTittle_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    tipTittle_->setFixedWidthFittingHeight(kContentWidth);
    layout->addWidget(tipTittle_);
    layout->addSpacing(18);

    pinTextField_ = new TextFieldExpand(this);
    pinTextField_->setEchoMode(QLineEdit::Password);  // never shown in clear
    pinTextField_->setFont(style::font(14));
    pinTextField_->setFixedSize(kContentWidth, 36);
    pinTextField_->setStyleSheet(style::fieldStyleSheet());
    pinTextField_->setTextFieldExpandDelegate(this);
    pinTextField_->setIdentifier(QString::fromLatin1(kEnterIpNameEdit));
    pinFormatter_ = new PinFormatter(this);
    pinFormatter_->setInputMaxLength(kPasswordMaxLength);
    pinFormatter_->installOn(pinTextField_);
    layout->addWidget(pinTextField_);
    layout->addSpacing(6);

    inputEmptyTip_ =
        new PlainTextLabel(localizedString(QStringLiteral("InputEmptyTipContext")), this);
    style::styleInputEmptyTip(inputEmptyTip_, kContentWidth);
    layout->addWidget(inputEmptyTip_);
    layout->addSpacing(18);

    cancelButton_ = new FlatButton(localizedString(QStringLiteral("CancelButton")), this);
    style::styleSecondaryButton(cancelButton_);
    cancelButton_->setFixedSize(140, style::kButtonHeight);
    confirmButton_ = new FlatButton(localizedString(QStringLiteral("ConfirmButton")), this);
    style::stylePrimaryButton(confirmButton_);
    confirmButton_->setFixedSize(140, style::kButtonHeight);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addStretch();
    row->addWidget(cancelButton_);
    row->addWidget(confirmButton_);
    row->addStretch();
    layout->addLayout(row);

    connect(confirmButton_, &FlatButton::clicked, this, [this] { confirmCheckPinPack(); });
    connect(cancelButton_, &FlatButton::clicked, this,
            [this] { enterPin_cancelButtonClickAction(); });
    // textEdited is emitted for the user's edits only, not for setText or clear, so the
    // corrections made in controlTextDidChange do not call it again.
    connect(pinTextField_, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    connect(this, &TipWindow::windowWillClose, this, [this] { afterCloseWindowPack(); });
}

void EnterPinWindowController::showWithTitle(const QString& title) {
    showWindow();
    tmpEditVal_.clear();
    tipTittle_->setStringValue(title);
    // Runs after the title is set, so that the size is worked out for the new text.
    fitToContents();
    pinTextField_->setFocus();
}

bool EnterPinWindowController::removeChinese() const {
    return KavoraGlobal::removeChinese(pinTextField_->text());
}

void EnterPinWindowController::controlTextDidChange() {
    if (!inputEmptyTip_->isHidden()) inputEmptyTip_->hide();
    if (!removeChinese()) {
        // A false result refuses the whole edit: the field returns to the last accepted text, and
        // tmpEditVal_ stays as it was.
        pinTextField_->setText(tmpEditVal_);
        return;
    }
    if (pinTextField_->text().size() > kCutLength)
        pinTextField_->setText(pinTextField_->text().left(kCutLength));
    // Holds the formatter's reading, which can differ from the characters in the field.
    tmpEditVal_ = TextInputFormatter::getObjectValue(pinTextField_->text());
}

void EnterPinWindowController::confirmCheckPinPack() {
    // The window stays open on empty input; the next edit hides the tip.
    if (tmpEditVal_.isEmpty()) {
        inputEmptyTip_->show();
        return;
    }
    // Has to come before close(): its windowWillClose handler empties tmpEditVal_.
    KavoraGlobal::checkPassword(tmpEditVal_);
    close();
    clearPassword();
}

void EnterPinWindowController::enterPin_cancelButtonClickAction() {
    ConnectWindowActions::enterPinCancelled();
    clearPassword();
    inputEmptyTip_->hide();
    close();
}

void EnterPinWindowController::afterCloseWindowPack() {
    inputEmptyTip_->hide();
    clearPassword();
}

// Both places are cleared together, because clearing the field does not emit textEdited and would
// leave the password in tmpEditVal_.
void EnterPinWindowController::clearPassword() {
    pinTextField_->clear();
    tmpEditVal_.clear();
}

}  // namespace kavora
