#pragma once
// The small floating window with a turning indicator that shows while the receiver's log is
// fetched. One window for the whole process.
#include "widgets/TipWindow.h"

class QLabel;

namespace kavora {

class CircularProgressIndicator;

class GetingLogsWindowController : public TipWindow {
    Q_OBJECT
public:
    static GetingLogsWindowController* sharedGetingLogsWindow();

    QLabel* getingLogs_tipsLabel() const { return label_; }
    CircularProgressIndicator* getingLogs_tipsCircularIndicator() const { return indicator_; }

private:
    friend GetingLogsWindowController* sharedWindow<GetingLogsWindowController>();
    GetingLogsWindowController();

    QLabel* label_ = nullptr;
    CircularProgressIndicator* indicator_ = nullptr;
};

}  // namespace kavora
