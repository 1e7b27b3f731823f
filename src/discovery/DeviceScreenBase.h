#pragma once
// What the device-list screen and the search screen share: the IP/PIN field with its underline,
// connect button, input-empty tip and suggestion pop-up, the gear button with its settings
// menu, and the background clicks. The two differ in the points that DeviceScreenPolicy names;
// their handshakes differ as the handshake's own kinds say.
//
// Main thread only.
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

#include "discovery/DeviceInformation.h"
#include "discovery/HandshakeScreens.h"
#include "widgets/ButtonExpand.h"
#include "widgets/ScreenGeometry.h"
#include "widgets/SettingsMenu.h"
#include "widgets/TextFieldExpand.h"

class QLabel;

namespace kavora {

class DeviceScreenConnector;
class IpSuggestionPopup;
class PinOrIpFormatter;

struct DeviceScreenPolicy {
    const char* fieldIdentifier;  // routes the field's events (TextFieldExpand)
    const char* gearIdentifier;   // routes the gear button's press (ButtonExpand)
    // A background click leaves the field its focus while the connecting tip shows.
    bool keepsFocusWhileConnecting;

    static const DeviceScreenPolicy& list();
    static const DeviceScreenPolicy& search();
};

class DeviceScreenBase : public QWidget,
                         public TextFieldExpandOperator,
                         public ButtonExpandOperator,
                         public HandshakeScreen {
    Q_OBJECT
public:
    // The field takes at most this many characters.
    static constexpr int kInputMaxLength = 15;
    // The background click of a rapid series that opens the log folder.
    static constexpr int kRevealClickCount = 10;

    DeviceScreenBase(const DeviceScreenPolicy& policy, QWidget* parent = nullptr);
    ~DeviceScreenBase() override;

    const DeviceScreenPolicy& policy() const { return policy_; }
    // Not owned; the handshake outlives the screen or clears itself here first.
    void setConnector(DeviceScreenConnector* connector) { connector_ = connector; }
    DeviceScreenConnector* connector() const { return connector_; }
    // The About and Log items of this screen's gear menu.
    void setSettingsMenuActions(SettingsMenu::Actions actions) {
        menuActions_ = std::move(actions);
    }
    // Opens a folder in the file viewer (the log folder after ten background clicks).
    void setRevealFolder(std::function<void(const QString& folder)> reveal) {
        revealFolder_ = std::move(reveal);
    }

    // Controls.
    TextFieldExpand* ipOrPinEdit() const { return ipOrPinEdit_; }
    ButtonExpand* ipOrPinButton() const { return ipOrPinButton_; }
    QLabel* ipOrPinLine() const { return ipOrPinLine_; }
    QLabel* inputEmptyTip() const { return inputEmptyTip_; }
    ButtonExpand* setButton() const { return setButton_; }
    IpSuggestionPopup* autoComplete() const { return autoComplete_; }
    PinOrIpFormatter* pinOrIpFormatter() const { return pinOrIpFormatter_; }
    // The menu of the last gear press, while it lives.
    QMenu* settingsMenu() const { return settingsMenu_; }

    QString tmpEditVal() const { return tmpEditVal_; }
    bool isEditFirstResponser() const { return isEditFirstResponser_; }
    const DeviceInformationList& fiveConnectedIP() const { return fiveConnectedIP_; }

    // The field as the handshake sees it. Its value has the letters in upper case.
    QString ipOrPinText() const override;
    void setIpOrPinText(const QString& text) override;
    // Empties the field and its kept copy.
    void clearIpTextField() override;
    void showInputEmptyTip() override;
    void hideInputEmptyTip() override;
    void closeSuggestions() override;
    // This screen is the page the main window shows.
    bool isContentView() const override;
    // Shows or hides the field, its underline and its connect button together.
    virtual void setIpOrPinFieldShown(bool shown);

    // The field's rules: each edit, focus, the first click after focus, Return.
    void controlTextDidChange();
    void fieldBecameFirstResponder();
    void fieldResignedFirstResponder();
    void fieldMouseDown();
    void fieldEnterKeyUp(std::uint16_t keyCode);
    // The field's connect button.
    void ipOrPinButtonClickAction();
    // A suggestion was chosen: connect by its address, which the field then shows.
    void didSelectSuggestion(const DeviceInformation& item);
    // The gear button: the settings menu at its fixed point.
    void popUpSettingsMenu();

    // TextFieldExpandOperator: each screen's field calls the callbacks of its identifier.
    void show_becomeFirstResponderOperator() override { fieldBecameFirstResponder(); }
    void show_resignFirstResponderOperator() override { fieldResignedFirstResponder(); }
    void show_TextFieldMouseDownOperator(const QMouseEvent&) override { fieldMouseDown(); }
    void show_EnterKeyIsUpOperator(std::uint16_t keyCode) override { fieldEnterKeyUp(keyCode); }
    void search_becomeFirstResponderOperator() override { fieldBecameFirstResponder(); }
    void search_resignFirstResponderOperator() override { fieldResignedFirstResponder(); }
    void search_TextFieldMouseDownOperator(const QMouseEvent&) override { fieldMouseDown(); }
    void search_EnterKeyIsUpOperator(std::uint16_t keyCode) override { fieldEnterKeyUp(keyCode); }
    // ButtonExpandOperator: only this screen's own gear callback pops the menu.
    void showView_buttonExpand_mouseDownOperator(const QMouseEvent&) override;
    void searchView_buttonExpand_mouseDownOperator(const QMouseEvent&) override;

protected:
    // Places the field, its underline, button and tip, with the field's frame in layout points.
    void placeIpOrPinField(double x, double y, double width);
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool connectTipVisible() const;

    const DeviceScreenPolicy& policy_;
    DeviceScreenConnector* connector_ = nullptr;
    SettingsMenu::Actions menuActions_;
    std::function<void(const QString&)> revealFolder_;

    TextFieldExpand* ipOrPinEdit_;
    ButtonExpand* ipOrPinButton_;
    QLabel* ipOrPinLine_;
    QLabel* inputEmptyTip_;
    ButtonExpand* setButton_;
    IpSuggestionPopup* autoComplete_;
    PinOrIpFormatter* pinOrIpFormatter_;
    QPointer<QMenu> settingsMenu_;

    QString tmpEditVal_;
    bool isEditFirstResponser_ = false;
    DeviceInformationList fiveConnectedIP_;
    int backgroundClicks_ = 0;
    qint64 lastBackgroundClickMs_ = 0;
};

}  // namespace kavora
