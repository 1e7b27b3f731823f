#pragma once
// The searching screen's picture: rings spreading from a screen, moving while it is shown.
#include <QTimer>
#include <QWidget>

namespace kavora {

class SearchingPictureView : public QWidget {
public:
    explicit SearchingPictureView(QWidget* parent = nullptr);
    double phase() const { return phase_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer timer_;
    double phase_ = 0;
};

}  // namespace kavora
