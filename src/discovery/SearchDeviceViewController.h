#pragma once
// The searching screen: the main window's content while no receiver is listed. It shows
// whether this computer is on a network and which one, a cast-guide button, and the IP/PIN
// field through which the user can connect while nothing is found. It runs no discovery of its
// own: the device-list screen keeps discovering, takes the window back with the first answer
// and sets this screen's network look on network changes. Main thread only.
#include <QColor>

#include "discovery/DeviceScreenBase.h"

class QLabel;
class QPushButton;

namespace kavora {

class SearchingPictureView;

class SearchDeviceViewController : public DeviceScreenBase {
    Q_OBJECT
public:
    explicit SearchDeviceViewController(QWidget* parent = nullptr);
    ~SearchDeviceViewController() override;

    SearchingPictureView* searchDev_gif() const { return gif_; }
    QLabel* searchDev_netTipTitle() const { return netTipTitle_; }
    QLabel* searchDev_currentNetTip() const { return currentNetTip_; }
    QLabel* searchDev_currentNet() const { return currentNet_; }
    QPushButton* searchDev_castGuideButton() const { return castGuideButton_; }

    // The title's colour with a network: red 5/9, green and blue 125/255.
    static QColor netTipTitleColor();

    // "SearchDevice_NetTipTitle" with the network lines and the current network's name.
    void networkLook();
    // "NoWifi" in red, the network lines hidden.
    void noWifiLook();
    bool hasNetworkLook() const { return hasNetworkLook_; }
    // The current-network line: "SearchDevice_CurrentNetTip" followed by the network's name.
    void locationAuthorizeChanged();
    // With the field its label goes.
    void setIpOrPinFieldShown(bool shown) override;
    // The cast-guide button: nothing.
    void guideButtonClickAction() {}

private:
    SearchingPictureView* gif_;
    QLabel* netTipTitle_;
    QLabel* currentNetTip_;
    QLabel* currentNet_;
    QPushButton* castGuideButton_;
    QLabel* ipOrPinLabel_;
    bool hasNetworkLook_ = false;
};

}  // namespace kavora
