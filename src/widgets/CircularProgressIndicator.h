#pragma once
// A spinning arc that says "working": the spinner of the connecting and update tips. It turns while
// animating and is blank otherwise.
#include <QTimer>
#include <QWidget>

namespace kavora {

class CircularProgressIndicator : public QWidget {
    Q_OBJECT
public:
    explicit CircularProgressIndicator(QWidget* parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return timer_.isActive(); }

    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer timer_;
    int angle_ = 0;
};

}  // namespace kavora
