#pragma once
// A transparent view that swallows every mouse event over the area it covers, so that clicks on
// it reach nothing beneath. Laid over a window's content it follows the content's size.
#include <QWidget>

namespace kavora {

class IgnoreMouseView : public QWidget {
    Q_OBJECT
public:
    explicit IgnoreMouseView(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void followParent();
};

}  // namespace kavora
