#pragma once
// The windows that the handshake shows, as one seam: the shared connect windows and the
// shared warning window in the application, a recording fake in tests. Main thread only.
//
// The windows act on their own where the user answers them: the connecting tip's Cancel calls
// the ConnectTipOperator it was given and closes the tip; every close of the tip posts the two
// connect-tip notifications; the password window's Confirm sends the typed password
// (KavoraGlobal::checkPassword) and its Cancel posts the two password-window notifications
// (ConnectWindowActions.h holds those steps).
#include <QString>

namespace kavora {

class ConnectTipOperator;

// Identifiers of the buttons, set by the handshake, read by the windows.
inline constexpr char kShowDevByIpConnect[] = "showDev_ByIpConnect";
inline constexpr char kShowDevByPinConnect[] = "showDev_ByPinConnect";
inline constexpr char kSearchDevByIpConnect[] = "searchDev_ByIpConnect";
inline constexpr char kSearchDevByPinConnect[] = "searchDev_ByPinConnect";
inline constexpr char kPinCheckFail[] = "pinCheckFail";      // the password was refused
inline constexpr char kIpOrPinConnect[] = "ipOrPinConnect";  // the address or PIN led nowhere
inline constexpr char kCastForbidTv[] = "cast_forbidTv";
inline constexpr char kCastForbidTvB2C[] = "cast_forbidTvB2C";

class ConnectWindows {
public:
    virtual ~ConnectWindows() = default;

    // The connecting tip, floating, its spinner running, Cancel titled and identified as given.
    virtual void createConnectTipWindow(const QString& text, const QString& buttonTitle,
                                        const QString& buttonIdentifier,
                                        ConnectTipOperator* delegate) = 0;
    // Closes the tip when it is shown (which posts the connect-tip notifications).
    virtual void closeConnectTip() = 0;
    virtual bool isConnectTipVisible() const = 0;

    // The password window, its field empty, with this title line.
    virtual void showEnterPinWindow(const QString& title) = 0;
    virtual bool isEnterPinWindowVisible() const = 0;

    // The failure tip, floating, its re-enter link identified as given.
    virtual void showPinOrIpFailWindow(const QString& reEnterIdentifier, bool hideTitle) = 0;
    // The tip for a receiver to which no socket could be made.
    virtual void showPinOrIpTimeoutWindow() = 0;
    // Closes the failure and time-out tips where they are shown (a session has started).
    virtual void closeFailureTips() = 0;

    // The shared warning window, floating, run modally: returns once it has closed.
    virtual void runWarnWindowModal(const QString& text, const QString& buttonTitle,
                                    const QString& buttonIdentifier) = 0;
    virtual bool isWarnWindowVisible() const = 0;
};

}  // namespace kavora
