#include "app/MainWindow.h"

#include <QStackedWidget>

#include "core/LocalizedText.h"

namespace kavora {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), screens_(new QStackedWidget(this)) {
    setWindowTitle(localizedString(QStringLiteral("App_Title")));
    setCentralWidget(screens_);
    setFixedSize(800, 560);
}

void MainWindow::showScreen(QWidget* screen) {
    if (screens_->indexOf(screen) < 0) screens_->addWidget(screen);
    screens_->setCurrentWidget(screen);
}

QWidget* MainWindow::currentScreen() const {
    return screens_->currentWidget();
}

}  // namespace kavora
