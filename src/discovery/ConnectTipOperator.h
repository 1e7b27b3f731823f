#pragma once
// The connecting tip's Cancel, told to the screen that opened the tip: isIp is true when the
// cancelled attempt was by address, false when it was by PIN. The list screen's handshake
// implements the first, the search screen's the second.

namespace kavora {

class ConnectTipOperator {
public:
    virtual ~ConnectTipOperator() = default;
    virtual void showDev_cancelButtonClickOperator(bool /*isIp*/) {}
    virtual void searchDev_cancelButtonClickOperator(bool /*isIp*/) {}
};

}  // namespace kavora
