#pragma once
// A button whose press goes to an operator, by identifier, instead of the usual click: the gear
// buttons of the four screens, whose operators pop up the settings menu at once. A button with
// another identifier (the connect buttons beside the address fields) clicks as usual.
#include <QAbstractButton>
#include <QString>

class QMouseEvent;

namespace kavora {

inline constexpr char kShowViewSetButton[] = "showViewSetButton";
inline constexpr char kSearchViewSetButton[] = "searchViewSetButton";
inline constexpr char kConnectViewSetButton[] = "connectViewSetButton";
inline constexpr char kCastViewSetButton[] = "castViewSetButton";

// Every screen implements the one of its own gear button; the others stay empty.
class ButtonExpandOperator {
public:
    virtual ~ButtonExpandOperator() = default;
    virtual void showView_buttonExpand_mouseDownOperator(const QMouseEvent& /*event*/) {}
    virtual void searchView_buttonExpand_mouseDownOperator(const QMouseEvent& /*event*/) {}
    virtual void connectView_buttonExpand_mouseDownOperator(const QMouseEvent& /*event*/) {}
    virtual void castView_buttonExpand_mouseDownOperator(const QMouseEvent& /*event*/) {}
};

class ButtonExpand : public QAbstractButton {
    Q_OBJECT
public:
    explicit ButtonExpand(QWidget* parent = nullptr);

    QString identifier() const { return identifier_; }
    void setIdentifier(const QString& identifier) { identifier_ = identifier; }
    // Not owned; the operator outlives the button or clears itself here first.
    ButtonExpandOperator* buttonExpandDelegate() const { return delegate_; }
    void setButtonExpandDelegate(ButtonExpandOperator* delegate) { delegate_ = delegate; }
    bool isPointerInside() const { return pointerInside_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool routesPress() const;

    QString identifier_;
    ButtonExpandOperator* delegate_ = nullptr;
    // Per button: the first press is always routed (the pointer counts as inside before any
    // entry has been seen), later ones only while the pointer is inside this button.
    bool firstClickSeen_ = false;
    bool pointerInside_ = false;
};

}  // namespace kavora
