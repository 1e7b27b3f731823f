/*
 * Lays out the searching screen and switches it between a look with a network and one without. The
 * constructor places the widgets and picks the first look from the current network state; later
 * changes come from outside through networkLook and noWifiLook. The network's name is written by
 * locationAuthorizeChanged, which runs from networkLook and again on the notification that the
 * constructor subscribes to.
 */
#include "discovery/SearchDeviceViewController.h"

#include <QLabel>
#include <QPushButton>

#include "core/KVLocationServer.h"
#include "core/LocalizedText.h"
#include "core/WifiClient.h"
#include "discovery/SearchingPictureView.h"
#include "platform/NotificationCenter.h"
#include "widgets/WidgetStyle.h"

namespace kavora {
namespace {

QLabel* centredLabel(QWidget* parent, const char* name, int pixelSize) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);  // the network's name comes from outside
    label->setAlignment(Qt::AlignCenter);
    label->setFont(style::font(pixelSize));
    return label;
}

void setColour(QLabel* label, const QColor& colour) {
    // QColor::name gives #rrggbb, so an alpha value is lost. The call replaces the label's whole
    // style sheet, so other rules set there would not survive it.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

}  // namespace

QColor SearchDeviceViewController::netTipTitleColor() {
    // In 8-bit channels this is about 142, 125, 125, which is what setColour writes into the style
    // sheet.
    return QColor::fromRgbF(5.0 / 9.0, 125.0 / 255.0, 125.0 / 255.0, 1.0);
}

SearchDeviceViewController::SearchDeviceViewController(QWidget* parent)
    : DeviceScreenBase(DeviceScreenPolicy::search(), parent),
      gif_(new SearchingPictureView(this)),
      netTipTitle_(centredLabel(this, "searchDev_netTipTitle", 20)),
      currentNetTip_(centredLabel(this, "searchDev_currentNetTip", 14)),
      currentNet_(centredLabel(this, "searchDev_currentNet", 13)),
      castGuideButton_(new QPushButton(this)),
      ipOrPinLabel_(centredLabel(this, "searchDev_ipOrPinLabel", 13)) {
    // The child widgets got this screen as their parent in the initializer list, so Qt deletes
    // them with it and the destructor has no widget to free.
    setObjectName(QStringLiteral("SearchDeviceViewController"));
    gif_->setGeometry(macRect(320, 350, 220, 220));
    netTipTitle_->setGeometry(macRect(0, 305, kScreenWidth, 30));
    currentNetTip_->setGeometry(macRect(0, 278, kScreenWidth, 22));
    currentNet_->setGeometry(macRect(0, 254, kScreenWidth, 20));
    setColour(currentNetTip_, style::kBodyText);
    setColour(currentNet_, QColor(125, 125, 125));
    currentNet_->setText(localizedString(QStringLiteral("SearchDevice_CurrentNet")));

    castGuideButton_->setObjectName(QStringLiteral("searchDev_castGuideButton"));
    castGuideButton_->setFlat(true);
    castGuideButton_->setCursor(Qt::PointingHandCursor);
    castGuideButton_->setFont(style::font(13));
    castGuideButton_->setStyleSheet(
        QStringLiteral("QPushButton { color: rgb(125,125,125); border: none; "
                       "text-decoration: underline; background: transparent; }"));
    castGuideButton_->setText(localizedString(QStringLiteral("SearchDevice_CastGuideButton")));
    castGuideButton_->setGeometry(macRect(330, 216, 200, 24));
    connect(castGuideButton_, &QPushButton::clicked, this, [this] { guideButtonClickAction(); });

    setColour(ipOrPinLabel_, style::kBodyText);
    ipOrPinLabel_->setText(localizedString(QStringLiteral("SearchDevice_IPOrPinLabel")));
    ipOrPinLabel_->setGeometry(macRect(0, 150, kScreenWidth, 20));
    placeIpOrPinField(290, 108, 280);

    // One of the two looks has to run here, because until then the title has neither text nor
    // colour.
    if (KavoraGlobal::isConnectWIFI())
        networkLook();
    else
        noWifiLook();

    NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kLocationAuthorizeChanged), this,
        [this](const Notification&) { locationAuthorizeChanged(); });
}

SearchDeviceViewController::~SearchDeviceViewController() {
    // The handler registered in the constructor captured this, so it has to be gone before the
    // screen is.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void SearchDeviceViewController::networkLook() {
    hasNetworkLook_ = true;
    netTipTitle_->setText(localizedString(QStringLiteral("SearchDevice_NetTipTitle")));
    setColour(netTipTitle_, netTipTitleColor());
    currentNetTip_->show();
    currentNet_->show();
    // Reads the network's name afresh, so that a switch to another network shows the new name and
    // not the one last written.
    locationAuthorizeChanged();
}

void SearchDeviceViewController::noWifiLook() {
    hasNetworkLook_ = false;
    // Hiding keeps the text. A location notification may still rewrite the hidden line, but only
    // networkLook shows it again.
    currentNetTip_->hide();
    currentNet_->hide();
    netTipTitle_->setText(localizedString(QStringLiteral("NoWifi")));
    setColour(netTipTitle_, Qt::red);
}

void SearchDeviceViewController::setIpOrPinFieldShown(bool shown) {
    DeviceScreenBase::setIpOrPinFieldShown(shown);
    // The base class handles the field itself; the label belongs to this class and would stay
    // behind without this line.
    ipOrPinLabel_->setVisible(shown);
}

void SearchDeviceViewController::locationAuthorizeChanged() {
    currentNetTip_->setText(localizedString(QStringLiteral("SearchDevice_CurrentNetTip")) +
                            KavoraGlobal::getCurrentSSID());
}

}  // namespace kavora
