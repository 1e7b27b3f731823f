#pragma once
// A transparent view that swallows every mouse event over the area it covers.
#include <QWidget>

namespace kavora {

class IgnoreMouseView : public QWidget {
    Q_OBJECT
public:
    explicit IgnoreMouseView(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace kavora
