#include "update/UpdateDetailDialogWindow.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/LocalizedText.h"
#include "core/UserDefaultsKeys.h"
#include "platform/BundleInfo.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "update/UpdateNotifications.h"
#include "widgets/FlatButton.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/WidgetStyle.h"

namespace kavora {
namespace {

constexpr int kWidth = 460;
constexpr int kTextWidth = kWidth - 2 * style::kWindowMargin;

void post(const char* name) {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
}

}  // namespace

bool updateDialogStaysAway(double now, double dismissedAt) {
    const double since = now - dismissedAt;
    return since >= 0 && since < kUpdateDialogQuietSeconds;
}

std::unique_ptr<UpdateDetailDialog> makeUpdateDetailDialog(UpdateClock clock) {
    return std::make_unique<UpdateDetailDialogWindow>(std::move(clock));
}

UpdateDetailDialogWindow::UpdateDetailDialogWindow(UpdateClock clock) : clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return QDateTime::currentMSecsSinceEpoch() / 1000.0; };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(style::kWindowMargin, style::kWindowMargin, style::kWindowMargin,
                               20);
    layout->setSpacing(12);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    updateTitle_ = new PlainTextLabel(this);
    updateTitle_->setFont(style::font(17, true));
    updateTitle_->setTextColor(style::kTitleText);
    updateTitle_->setFixedWidthFittingHeight(kTextWidth);
    layout->addWidget(updateTitle_);

    updateDTitle_ = new PlainTextLabel(this);
    updateDTitle_->setFont(style::font(13, true));
    updateDTitle_->setTextColor(style::kBodyText);
    updateDTitle_->setFixedWidthFittingHeight(kTextWidth);
    layout->addWidget(updateDTitle_);

    // Long change notes scroll inside a box of fixed height.
    auto* scroll = new QScrollArea(this);
    scroll->setFixedSize(kTextWidth, 180);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    updateDetails_ = new PlainTextLabel;
    updateDetails_->setFont(style::font(13));
    updateDetails_->setTextColor(style::kBodyText);
    updateDetails_->setFixedWidthFittingHeight(kTextWidth - 16);
    scroll->setWidget(updateDetails_);
    scroll->setWidgetResizable(false);
    layout->addWidget(scroll);

    cancelBtn_ = new FlatButton(this);
    style::styleSecondaryButton(cancelBtn_);
    cancelBtn_->setFixedSize(120, style::kButtonHeight);
    updateBtn_ = new FlatButton(this);
    style::stylePrimaryButton(updateBtn_);
    updateBtn_->setFixedSize(120, style::kButtonHeight);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancelBtn_);
    row->addWidget(updateBtn_);
    layout->addLayout(row);

    connect(updateBtn_, &FlatButton::clicked, this, [this] { updateNow(); });
    connect(cancelBtn_, &FlatButton::clicked, this, [this] { closeDialog(); });
    initView();
}

void UpdateDetailDialogWindow::initView() {
    setWindowTitle(QString::fromLatin1(kBundleName));
    updateBtn_->setTitle(localizedString(QStringLiteral("Update_Now")));
    cancelBtn_->setTitle(localizedString(QStringLiteral("Update_Cancel")));
    updateTitle_->setStringValue(localizedString(QStringLiteral("Update_Available")));
    updateDTitle_->setStringValue(localizedString(QStringLiteral("Update_Detail")));
}

void UpdateDetailDialogWindow::showWindow(int fromType) {
    TipWindow::showWindow();
    setFloatingLevel();
    activateWindow();
    fromType_ = fromType;
}

void UpdateDetailDialogWindow::setUpdateDetails(const QString& text) {
    updateDetails_->setStringValue(text);
    updateDetails_->adjustSize();
}

void UpdateDetailDialogWindow::updateNow() {
    if (fromType_ == 0)
        post(kAppKavoraStartUpdate);
    else if (fromType_ == 1)
        post(kKavoraStartUpdate);
    close();
    post(kStopMirrorToHost);
}

void UpdateDetailDialogWindow::closeDialog() {
    close();
    if (fromType_ == 0)
        UserDefaults::standard().setDouble(QString::fromLatin1(kReqUpdateTimeRemain), clock_());
}

}  // namespace kavora
