/*
 * Builds the tip from a centred text, the "never show" box and a row of two buttons, then wires
 * each button to the method that ends the tip. Both paths end in close(), but only openSys() reads
 * the box and writes the setting, so a tick followed by Cancel is lost.
 */
#include "session/KeyboardReqWindow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "core/UserDefaultsKeys.h"
#include "platform/UserDefaults.h"
#include "widgets/FlatButton.h"
#include "widgets/PermissionUtils.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/WidgetStyle.h"

namespace kavora {

KeyboardReqWindow::KeyboardReqWindow() {
    setObjectName(QStringLiteral("KeyboardReqWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 22);
    layout->setSpacing(16);
    // The window follows its layout's size hint and cannot be resized: the 344 wide text plus the
    // 28 margins on both sides gives 400.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    content_ = new PlainTextLabel(localizedString(QStringLiteral("KdbTipContent")), this);
    content_->setObjectName(QStringLiteral("tvContent"));
    content_->setFont(style::font(14));
    content_->setTextColor(style::kTitleText);
    content_->setAlignment(Qt::AlignCenter);
    content_->setFixedWidthFittingHeight(344, 48);
    layout->addWidget(content_);

    neverShow_ = new QCheckBox(localizedString(QStringLiteral("KdbTipNeverShow")), this);
    neverShow_->setObjectName(QStringLiteral("cbShow"));
    neverShow_->setFont(style::font(13));
    layout->addWidget(neverShow_, 0, Qt::AlignHCenter);

    close_ = new FlatButton(localizedString(QStringLiteral("CancelButton")), this);
    close_->setObjectName(QStringLiteral("btnClose"));
    style::styleSecondaryButton(close_);
    open_ = new FlatButton(localizedString(QStringLiteral("ConfirmButton")), this);
    open_->setObjectName(QStringLiteral("btnOpen"));
    style::stylePrimaryButton(open_);
    // The row has no parent here; addLayout() below hands it to the window's layout.
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addStretch();
    // Two buttons and their gap take 2 * 132 + 16 = 280, which fits under the 344 wide text; the
    // stretches on both sides centre them.
    for (FlatButton* b : {close_, open_}) {
        b->setFixedSize(132, style::kButtonHeight);
        row->addWidget(b);
    }
    row->addStretch();
    layout->addLayout(row);
    open_->setFocus();  // the first responder

    connect(open_, &FlatButton::clicked, this, [this] { openSys(); });
    connect(close_, &FlatButton::clicked, this, [this] { closeWin(); });
}

void KeyboardReqWindow::openSys() {
    // An unticked box writes 0, so Open always overwrites the earlier choice. Note the sense: 1
    // suppresses the tip, although the key reads like "show".
    const int state = neverShow_->isChecked() ? 1 : 0;
    KVLogInfo("cbshow state={}", state);
    UserDefaults::standard().setInteger(QString::fromLatin1(kKvShowKbodTip), state);
    PermissionUtils::openKeyBoardSetting();
    close();
}

void KeyboardReqWindow::closeWin() {
    close();
}

}  // namespace kavora
