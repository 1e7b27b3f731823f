#pragma once
// The one main window. Screens are pages of its stacked content and stay alive when swapped out.
#include <QMainWindow>

class QStackedWidget;

namespace kavora {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Makes the screen the visible content, adding it the first time.
    void showScreen(QWidget* screen);
    QWidget* currentScreen() const;
    QStackedWidget* screens() const { return screens_; }

private:
    QStackedWidget* screens_;
};

}  // namespace kavora
