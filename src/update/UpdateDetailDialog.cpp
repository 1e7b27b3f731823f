// Stand-in until the updater is built: a dialog that shows nothing.
#include "update/UpdateDetailDialog.h"

#include "core/Logger.h"

namespace kavora {
namespace {

class UnbuiltUpdateDetailDialog final : public UpdateDetailDialog {
public:
    void showWindow(int) override { KVLogWarn("update dialog not built yet"); }
    void setUpdateDetails(const QString&) override {}
    QWidget* window() override { return nullptr; }
};

}  // namespace

std::unique_ptr<UpdateDetailDialog> makeUpdateDetailDialog() {
    return std::make_unique<UnbuiltUpdateDetailDialog>();
}

}  // namespace kavora
