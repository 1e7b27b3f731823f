#include "app/SessionScreenStarter.h"

#include <QPointer>

#include "session/ConnectSucceedOperator.h"
#include "session/ConnectSucceedViewController.h"

namespace kavora {
namespace {

// One session screen as the handshake sees it. The main window's content stack owns the view
// once it is shown, and may delete it first; otherwise it goes with this, when the next
// session replaces it.
class ConnectSucceedScreen final : public SessionScreen, public ConnectSucceedOperator {
public:
    explicit ConnectSucceedScreen(const SessionServices& services)
        : screen_(new ConnectSucceedViewController(services)) {}
    ~ConnectSucceedScreen() override { delete screen_.data(); }

    QWidget* view() override { return screen_ ? screen_->view() : nullptr; }
    void viewDidLoad() override {
        if (screen_) screen_->viewDidLoad();
    }
    void setConnectSucceedDelegate(std::function<void()> disConnectOperator) override {
        disConnectOperator_ = std::move(disConnectOperator);
        if (screen_) screen_->setConnectSucceedDelegate(this);
    }
    void cast_disConnectOperator() override {
        if (screen_) screen_->cast_disConnectOperator();
    }
    // ConnectSucceedOperator
    void disConnectOperator() override {
        if (disConnectOperator_) disConnectOperator_();
    }

private:
    QPointer<ConnectSucceedViewController> screen_;
    std::function<void()> disConnectOperator_;
};

}  // namespace

std::shared_ptr<SessionScreen> SessionScreenStarter::createConnectSucceedViewController() {
    return std::make_shared<ConnectSucceedScreen>(services_);
}

}  // namespace kavora
