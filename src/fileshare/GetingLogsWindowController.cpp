/*
 * Fills the shared tip window with a progress indicator beside a localized text, and stops the
 * indicator when the window closes.
 */
#include "fileshare/GetingLogsWindowController.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/LocalizedText.h"
#include "widgets/CircularProgressIndicator.h"

namespace kavora {

GetingLogsWindowController* GetingLogsWindowController::sharedGetingLogsWindow() {
    return sharedWindow<GetingLogsWindowController>();
}

GetingLogsWindowController::GetingLogsWindowController() {
    indicator_ = new CircularProgressIndicator(this);
    label_ = new QLabel(localizedString(QStringLiteral("KavoraMenuItem_GetingLogs")), this);
    // Plain text, so that characters that look like markup in a translation are shown as they are.
    label_->setTextFormat(Qt::PlainText);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(indicator_);
    layout->addWidget(label_);
    connect(this, &TipWindow::windowWillClose, indicator_,
            &CircularProgressIndicator::stopAnimation);
}

}  // namespace kavora
