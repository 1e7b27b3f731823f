#pragma once
// The screen the main window shows while a cast runs, until the full casting screen is built:
// the receiver's name, Pause/Resume, Stop and Disconnect, reaching the session through its
// CastOperator. While it is shown, the receiver's request for the on-screen keyboard
// ("toggleKeyboardViewer") opens it.
#include <QWidget>

namespace kavora {

class CastOperator;
class FlatButton;
class PlainTextLabel;

class CastingPlaceholderView : public QWidget {
    Q_OBJECT
public:
    explicit CastingPlaceholderView(CastOperator& castOperator, QWidget* parent = nullptr);
    ~CastingPlaceholderView() override;

    // The receiver's name (shown as plain text) and the pause state of the buttons.
    void updateView();

    FlatButton* pauseButton() const { return pause_; }
    FlatButton* stopButton() const { return stop_; }
    FlatButton* disconnectButton() const { return disconnect_; }
    PlainTextLabel* titleLabel() const { return title_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    CastOperator& operator_;
    PlainTextLabel* title_;
    FlatButton* pause_;
    FlatButton* stop_;
    FlatButton* disconnect_;
};

}  // namespace kavora
