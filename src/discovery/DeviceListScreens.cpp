/*
 * Makes the two device screens, adds them as pages to the window and ties each to the handshake
 * that connects for it. The window owns the screens and this class owns the handshakes, so either
 * side may go first: guarded pointers notice deleted screens, and the destructor detaches screens
 * that remain.
 */
#include "discovery/DeviceListScreens.h"

#include <QStackedWidget>

#include "discovery/DeviceScreenConnector.h"
#include "discovery/DevicesManager.h"
#include "discovery/SearchDeviceViewController.h"
#include "discovery/ShowDeviceViewController.h"
#include "platform/UserDefaults.h"

namespace kavora {

DeviceListScreens::DeviceListScreens(QStackedWidget* window, Options options) {
    DevicesManager& manager = options.manager ? *options.manager : DevicesManager::defaultManager();
    UserDefaults& defaults = options.defaults ? *options.defaults : UserDefaults::standard();
    // Made first because the list screen takes it as a constructor argument.
    search_ = new SearchDeviceViewController;
    window->addWidget(search_);
    list_ = new ShowDeviceViewController(window, search_, manager, defaults);
    window->addWidget(list_);
    search_->setSettingsMenuActions(options.menuActions);
    list_->setSettingsMenuActions(options.menuActions);
}

DeviceListScreens::~DeviceListScreens() {
    // The window may keep the screens a little longer than the handshakes live.
    if (list_) list_->setListConnector(nullptr);
    if (search_) search_->setConnector(nullptr);
}

ShowDeviceViewController* DeviceListScreens::list() const {
    return list_;
}

SearchDeviceViewController* DeviceListScreens::search() const {
    return search_;
}

void DeviceListScreens::setConnectors(std::unique_ptr<ListScreenConnector> list,
                                      std::unique_ptr<DeviceScreenConnector> search) {
    listConnector_ = std::move(list);
    searchConnector_ = std::move(search);
    // The screens get plain pointers and own nothing; a screen the window has already deleted is
    // skipped.
    if (list_) list_->setListConnector(listConnector_.get());
    if (search_) search_->setConnector(searchConnector_.get());
}

}  // namespace kavora
