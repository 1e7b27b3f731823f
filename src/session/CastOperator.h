#pragma once
// What the casting screen's buttons ask of the session.
namespace kavora {

class CastOperator {
public:
    virtual ~CastOperator() = default;
    virtual void cast_disConnectOperator() = 0;
    virtual void cast_pauseCastOperator() = 0;
    virtual void cast_stopCastOperator() = 0;
    virtual void cast_fullScreenOperator() = 0;
    virtual void cast_filrEdoreOperator() = 0;
    virtual void cast_byomBtnClickOperator() = 0;
};

}  // namespace kavora
