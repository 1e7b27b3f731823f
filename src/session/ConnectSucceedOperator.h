#pragma once
// The session screen's operator (the device-list screen): told when the session has ended.

namespace kavora {

class ConnectSucceedOperator {
public:
    virtual ~ConnectSucceedOperator() = default;
    virtual void disConnectOperator() = 0;
};

}  // namespace kavora
