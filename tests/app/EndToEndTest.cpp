// The application offscreen, with discovery pointed at fake receivers on loopback addresses: the
// listed receiver's Connect button connects (with the receiver's password typed into the
// password window), a receiver that is not announced is reached by the address typed into the
// field and offered again afterwards, and Disconnect comes back to the list.
#include <QLabel>

#include "ApplicationFixture.h"
#include "core/LocalizedText.h"
#include "discovery/IpSuggestionPopup.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/TextFieldExpand.h"

namespace kavora {

using test::Application;
using test::kLongWaitMs;
using test::kReceiverAddress;

TEST_F(Application, ListsTheFakeReceiverAndItsConnectButtonConnects) {
    announce(kReceiverAddress, "Meeting Room", "340");
    startReceiver(test::meetingRoom());
    launch();
    ShowDeviceViewController* list = waitForList(1);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->deviceList().deviceListArray().first(),
              (DeviceInformation{"127.0.0.2", "Meeting Room"}));
    clickConnect(list, 0);
    EXPECT_EQ(KavoraGlobal::getTempChoseDevice()->mHostIp(), "127.0.0.2");

    ASSERT_TRUE(EnterPinWindowController::sharedInteractionTipWindow()->isVisible());
    typePassword("secret");
    ConnectSucceedViewController* session = waitForSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->connectSucceed_connectDeviceName()->stringValue(), "Meeting Room");
    EXPECT_TRUE(KavoraGlobal::getIsConnecting());
    EXPECT_TRUE(KavoraGlobal::getIsWindowReceiver());

    session->connectSucceed_disconnectButton()->click();
    EXPECT_FALSE(KavoraGlobal::getIsConnecting());
    ASSERT_TRUE(test::waitUntil([&] { return listShown() != nullptr; }, kLongWaitMs));
}

// Only another receiver is announced; the one on 127.0.0.2 is reached by its typed address.
TEST_F(Application, ConnectsByTheTypedAddressAndOffersItOnTheNextClick) {
    announce("127.0.0.3", "Lobby", "340");
    startReceiver(test::meetingRoom());
    launch();
    ShowDeviceViewController* list = waitForList(1);
    ASSERT_TRUE(list);
    TextFieldExpand* field = list->ipOrPinEdit();

    // An empty submit shows the tip and connects nothing.
    QTest::mouseClick(list->ipOrPinButton(), Qt::LeftButton);
    EXPECT_TRUE(list->inputEmptyTip()->isVisible());
    EXPECT_EQ(list->inputEmptyTip()->text(), localizedString("InputEmptyTipContext"));
    test::spin(300);
    EXPECT_EQ(receiver.command.recording().connectionCount(), 0);
    EXPECT_EQ(currentScreen(), list);

    field->setFocus();
    QTest::keyClicks(field, "127.0.0.2");
    EXPECT_TRUE(list->inputEmptyTip()->isHidden());
    QTest::keyClick(field, Qt::Key_Return);
    typePassword("secret");
    ConnectSucceedViewController* session = waitForSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->connectSucceed_connectDeviceName()->stringValue(), "Meeting Room");
    EXPECT_EQ(session->connectSucceed_connectDeviceIp()->stringValue(), "127.0.0.2");

    // Back on the list, the first click in the emptied field after it takes the focus offers
    // the address.
    session->connectSucceed_disconnectButton()->click();
    ASSERT_EQ(waitForList(1), list);
    EXPECT_TRUE(field->text().isEmpty());
    IpSuggestionPopup* popup = list->autoComplete();
    field->clearFocus();
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return popup->isVisible(); }, kLongWaitMs));
    EXPECT_TRUE(popup->items().contains(DeviceInformation{"127.0.0.2", "Meeting Room"}));
}

}  // namespace kavora
