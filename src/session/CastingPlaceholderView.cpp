/*
 * Builds a casting screen with the receiver's name, a line of text and a row of three buttons
 * whose clicks go straight to the CastOperator. The view holds no cast state of its own:
 * updateView reads the chosen device and the pause flag from KavoraGlobal, so it must run again
 * when either may have changed. The constructor, a show event and a click on Pause do that. The
 * keyboard observer follows visibility: showing registers it, hiding or destruction removes it.
 */
#include "session/CastingPlaceholderView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/KavoraGlobal.h"
#include "core/LocalizedText.h"
#include "mirroring/RemoteController.h"
#include "platform/NotificationCenter.h"
#include "session/CastOperator.h"
#include "widgets/FlatButton.h"
#include "widgets/PermissionUtils.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/WidgetStyle.h"

namespace kavora {

// The operator is kept by reference and must outlive the view.
CastingPlaceholderView::CastingPlaceholderView(CastOperator& castOperator, QWidget* parent)
    : QWidget(parent), operator_(castOperator) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(style::kWindowMargin, style::kWindowMargin, style::kWindowMargin,
                               style::kWindowMargin);
    layout->addStretch();
    title_ = new PlainTextLabel(this);
    title_->setFont(style::font(18, true));
    title_->setTextColor(style::kTitleText);
    title_->setAlignment(Qt::AlignCenter);
    layout->addWidget(title_);
    auto* text =
        new PlainTextLabel(localizedString(QStringLiteral("Casting_PlaceholderText")), this);
    text->setFont(style::font(14));
    text->setTextColor(style::kBodyText);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch();

    auto* row = new QHBoxLayout;
    row->addStretch();
    // Created without a title; updateView at the end of the constructor supplies Pause or Resume.
    pause_ = new FlatButton(this);
    stop_ = new FlatButton(localizedString(QStringLiteral("Casting_StopButton")), this);
    disconnect_ = new FlatButton(localizedString(QStringLiteral("Casting_DisconnectButton")), this);
    for (FlatButton* b : {pause_, stop_, disconnect_}) {
        style::styleSecondaryButton(b);
        b->setFixedSize(120, style::kButtonHeight);
        row->addWidget(b);
    }
    // Must follow the loop, which has just given Stop the secondary style along with the other
    // two.
    style::stylePrimaryButton(stop_);
    row->addStretch();
    layout->addLayout(row);

    connect(pause_, &FlatButton::clicked, this, [this] {
        operator_.cast_pauseCastOperator();
        // The call above may have changed the pause flag, and the title follows only when the flag
        // is read again.
        updateView();
    });
    connect(stop_, &FlatButton::clicked, this, [this] { operator_.cast_stopCastOperator(); });
    connect(disconnect_, &FlatButton::clicked, this,
            [this] { operator_.cast_disConnectOperator(); });
    updateView();
}

CastingPlaceholderView::~CastingPlaceholderView() {
    // Destroying a view that is still shown does not reach this class's hideEvent, because the
    // QWidget destructor runs after this part of the object is gone.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void CastingPlaceholderView::updateView() {
    // No device may be chosen; the title is then formatted with an empty name.
    const DevicePtr device = KavoraGlobal::getChoseDevice();
    title_->setText(localizedFormat(QStringLiteral("Casting_PlaceholderTitle"),
                                    {device ? device->mDevicename() : QString()}));
    pause_->setTitle(localizedString(KavoraGlobal::getIsPauseCast()
                                         ? QStringLiteral("Casting_ResumeButton")
                                         : QStringLiteral("Casting_PauseButton")));
}

void CastingPlaceholderView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateView();
    // Removing first keeps a single registration when a show event arrives without a hide event
    // before it; two would open the keyboard twice for one request.
    NotificationCenter::defaultCenter().removeObserver(this,
                                                       QString::fromLatin1(kToggleKeyboardViewer));
    NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kToggleKeyboardViewer), this,
        [](const Notification&) { PermissionUtils::openKeyBoardSetting(); });
}

void CastingPlaceholderView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    NotificationCenter::defaultCenter().removeObserver(this,
                                                       QString::fromLatin1(kToggleKeyboardViewer));
}

}  // namespace kavora
