#include "app/MainWindow.h"

#include <QLayout>
#include <QStackedWidget>

#include "core/LocalizedText.h"
#include "widgets/ScreenGeometry.h"

namespace kavora {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), screens_(new QStackedWidget(this)) {
    setWindowTitle(localizedString(QStringLiteral("App_Title")));
    setCentralWidget(screens_);
    // The screens are laid out for a content of 860 x 630; the window keeps that size.
    screens_->setFixedSize(kScreenWidth, kScreenHeight);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void MainWindow::showScreen(QWidget* screen) {
    if (screens_->indexOf(screen) < 0) screens_->addWidget(screen);
    screens_->setCurrentWidget(screen);
}

QWidget* MainWindow::currentScreen() const {
    return screens_->currentWidget();
}

}  // namespace kavora
