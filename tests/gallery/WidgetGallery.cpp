// Draws every shared widget and window into PNG files under the build tree (gallery/), so that a
// person can look at what users see.
#include <gtest/gtest.h>

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QTest>

#include "core/KavoraGlobal.h"
#include "support/TestUtil.h"
#include "widgets/ButtonExpand.h"
#include "widgets/CustomTextFieldCell.h"
#include "widgets/FlatButton.h"
#include "widgets/GetPermissionWindowController.h"
#include "widgets/LLCustomBtn.h"
#include "widgets/LocationTipsWinController.h"
#include "widgets/MasterControlRequestWindowController.h"
#include "widgets/MasterControlWarnWindowController.h"
#include "widgets/ModifyDeviceNameWindowController.h"
#include "widgets/OtherTipWindowController.h"
#include "widgets/PermissionUtils.h"
#include "widgets/RemoteControlConsentWindowController.h"
#include "widgets/TextFieldExpand.h"
#include "widgets/VerticalTextFieldCell.h"
#include "widgets/WidgetIcons.h"
#include "widgets/WidgetStyle.h"

using namespace kavora;

namespace {

// The name becomes a file in the gallery folder, so "buttons" ends up as buttons.png, and saving
// the same name twice overwrites the first picture. Pending events are handled before the grab so
// that text or sizes set just before are in the picture.
void save(QWidget* widget, const QString& name) {
    QDir().mkpath(QStringLiteral(KAVORA_GALLERY_DIR));
    const QString path = QStringLiteral(KAVORA_GALLERY_DIR "/") + name + QStringLiteral(".png");
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
}

// A white panel, as the windows' content is.
void makeWhite(QWidget* panel) {
    // A child widget doesn't paint its own background unless this is set. The palette is copied,
    // changed in one role and set back, which leaves its other colours as they were.
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
}

// Claims that each settings pane can be opened and reports success without opening anything, so
// the permission window can be drawn as on a desktop that has such settings, with no other program
// started.
struct AlwaysOpens : SettingsOpener {
    bool canOpen(SettingsPane) const override { return true; }
    bool open(SettingsPane) override { return true; }
};

}  // namespace

TEST(Gallery, Buttons) {
    QWidget panel;
    makeWhite(&panel);
    // The grid becomes the panel's layout, so the buttons added to it become children of the panel
    // and are deleted with it at the end of the test. That is why nothing here is deleted by hand.
    auto* grid = new QGridLayout(&panel);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(16);

    auto* cast = new FlatButton(QStringLiteral("Cast"));
    style::stylePrimaryButton(cast);
    auto* cancel = new FlatButton(QStringLiteral("Cancel"));
    style::styleSecondaryButton(cancel);
    auto* pressed = new FlatButton(QStringLiteral("Pressed"));
    style::stylePrimaryButton(pressed);
    // Momentary is switched off before the state is set to on, so that the button is drawn as one
    // that stays pressed. Animations are dropped so that the picture doesn't depend on how far one
    // has run when it is taken.
    pressed->setMomentary(false);
    pressed->setState(FlatButton::kOn);
    pressed->removeAllAnimations();
    auto* disabled = new FlatButton(QStringLiteral("Disabled"));
    style::stylePrimaryButton(disabled);
    disabled->setEnabled(false);
    auto* settings = new FlatButton(QStringLiteral("Settings"));
    style::styleSecondaryButton(settings);
    settings->setImage(icons::gearImage(18));
    settings->setImagePosition(FlatButton::kImageLeft);
    settings->setImageHugsTitle(true);
    settings->setSpacing(4);
    auto* preview = new FlatButton(QStringLiteral("Preview"));
    style::styleSecondaryButton(preview);
    preview->setImage(icons::gearImage(22));
    // With the image above the title the button needs more height than the others, hence the 56
    // set for it further down instead of the common button height.
    preview->setImagePosition(FlatButton::kImageAbove);
    preview->setImageHugsTitle(true);
    preview->setSpacing(2);
    auto* connect = new FlatButton(QStringLiteral("Connect"));
    style::styleSecondaryButton(connect);
    connect->setCornerRadius(15);
    connect->setIdentifier(QStringLiteral("connectButton"));
    // The enter event is made by hand, so the picture doesn't depend on where the real pointer is.
    // sendEvent delivers it before returning, so an event on the stack is enough.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(connect, &enter);  // the pointer over it: red border
    connect->removeAllAnimations();

    // The four plain buttons share one size and fill the top row; the index is the column, so the
    // first goes to column 0 and the disabled one to column 3.
    const std::vector<FlatButton*> flat = {cast, cancel, pressed, disabled};
    for (size_t i = 0; i < flat.size(); ++i) {
        flat[i]->setFixedSize(120, style::kButtonHeight);
        grid->addWidget(flat[i], 0, int(i));
    }
    settings->setFixedSize(120, style::kButtonHeight);
    preview->setFixedSize(120, 56);
    connect->setFixedSize(96, 30);
    grid->addWidget(settings, 1, 0);
    grid->addWidget(preview, 1, 1);
    grid->addWidget(connect, 1, 2, Qt::AlignCenter);

    auto* link = new LLCustomBtn;
    link->setDefaultTitle(QStringLiteral("Enter the address again"));
    link->setDefaultTitleColor(style::kAccent);
    link->setDefaultFont(style::font(14));
    link->setTextAlignment(LLCustomBtn::kCentered);
    link->setTextUnderLineStyle(LLCustomBtn::kUnderline);
    link->setFixedSize(250, 30);
    // Spans two columns: two buttons of 120 and the spacing of 20 make 260, which holds the link's
    // 250 without widening the columns.
    grid->addWidget(link, 2, 0, 1, 2);
    auto* tag = new LLCustomBtn;
    tag->setDefaultTitle(QStringLiteral("New"));
    tag->setDefaultTitleColor(Qt::white);
    tag->setDefaultFont(style::font(13, true));
    tag->setDefaultBackgroundColor(style::kErrorText);
    tag->setRadius(10);
    // The corner flags are combined, so this tag shows two opposite corners chosen together with
    // one radius of 10.
    tag->setRectCorners(LLCustomBtn::kTopLeft | LLCustomBtn::kBottomRight);
    tag->setTextAlignment(LLCustomBtn::kCentered);
    tag->setFixedSize(64, 26);
    grid->addWidget(tag, 2, 2, Qt::AlignCenter);

    auto* gear = new ButtonExpand;
    gear->setIcon(icons::gearIcon(style::kBodyText));
    gear->setIdentifier(QString::fromLatin1(kShowViewSetButton));
    gear->setFixedSize(34, 34);
    auto* gearHover = new ButtonExpand;
    gearHover->setIcon(icons::gearIcon(style::kBodyText));
    gearHover->setFixedSize(34, 34);
    auto* gears = new QHBoxLayout;
    gears->addWidget(gear);
    gears->addWidget(gearHover);
    // The stretch takes up the spare width, which keeps the two gears side by side at the left of
    // their cell.
    gears->addStretch();
    grid->addLayout(gears, 2, 3);
    panel.show();
    // If the panel never appears the test stops here, before the hover event is sent and before a
    // picture is saved.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QEnterEvent hover(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(gearHover, &hover);
    save(&panel, QStringLiteral("buttons"));
}

TEST(Gallery, Fields) {
    QWidget panel;
    makeWhite(&panel);
    panel.resize(420, 220);
    // There is no layout here: the fields are children of the panel at fixed places, 46 pixels
    // apart from row to row (24, 70, 116, 162). A width of 372 leaves a margin of 24 on both sides
    // of the 420 wide panel.
    auto* field = new TextFieldExpand(&panel);
    field->setGeometry(24, 24, 372, 36);
    field->setFont(style::font(14));
    field->setPlaceholderText(QStringLiteral("IP address or PIN"));
    auto* filled = new TextFieldExpand(&panel);
    filled->setGeometry(24, 70, 372, 36);
    filled->setFont(style::font(14));
    filled->setText(QStringLiteral("192.168.10.24"));
    auto* cell = new CustomTextFieldCell(&panel);
    cell->setGeometry(24, 116, 372, 36);
    cell->setFont(style::font(14));
    cell->setViewBackgroundColor(style::kFieldFill);
    cell->setInsertionPointColor(style::kAccent);
    cell->setText(QStringLiteral("Meeting room 3"));
    auto* label = new VerticalTextFieldCell(&panel);
    label->setGeometry(24, 162, 180, 40);
    label->setFont(style::font(13));
    // The text is long for a label 180 wide and 40 high, so the picture shows how the cell deals
    // with a name that doesn't fit on one short line.
    label->setText(QStringLiteral("Room 1 (a receiver whose name is long)"));
    auto* dark = new VerticalTextFieldCell(&panel);
    dark->setGeometry(216, 162, 180, 40);
    // The accent colour behind the selected row comes from the palette set here, and the label
    // fills it in as its own background. Without the fill the white panel would show through
    // behind text drawn for a dark background.
    dark->setAutoFillBackground(true);
    QPalette darkPalette = dark->palette();
    darkPalette.setColor(QPalette::Window, style::kAccent);
    dark->setPalette(darkPalette);
    dark->setFont(style::font(13));
    dark->setHighlighted(true);
    dark->setBackgroundStyle(VerticalTextFieldCell::kDark);
    dark->setText(QStringLiteral("  Selected row"));
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    save(&panel, QStringLiteral("fields"));
}

TEST(Gallery, TipWindows) {
    MasterControlWarnWindowController* tip =
        MasterControlWarnWindowController::sharedInteractionTipWindow();
    tip->creatWarnWindow(QStringLiteral("Waiting for the moderator to accept your cast request."),
                         QStringLiteral("Cancel"), QString::fromLatin1(kCastInitiativeRequest));
    save(tip, QStringLiteral("tip_request"));
    tip->creatWarnWindow(
        QStringLiteral("The receiver \"Conference Room <3rd floor>\" at "
                       "fe80::1c2d:3e4f:5a6b:7c8d%enp0s31f6-long-interface-name did not answer "
                       "in time. Check that it is on and on the same network, then try again."),
        QStringLiteral("OK"), QStringLiteral("cast_timeout"));
    save(tip, QStringLiteral("tip_long"));
    tip->close();
    OtherTipWindowController* other = OtherTipWindowController::sharedOtherTipWindow();
    other->creatOtherTipWindow(QStringLiteral("Kavora is up to date."), QStringLiteral("OK"),
                               QStringLiteral("about_update_noNeed"));
    save(other, QStringLiteral("other_tip"));
    other->close();
    MasterControlRequestWindowController* request =
        MasterControlRequestWindowController::sharedInteractionTipWindow();
    request->creatRequestWindow(QStringLiteral("Teacher invites you to share your screen."),
                                QString::fromLatin1(kCastServerInviteCast));
    save(request, QStringLiteral("request_invitation"));
    request->close();
    request->restoreButtonTitles();
}

TEST(Gallery, SenderNameWindow) {
    // Fixes the user name, so that a name derived from it doesn't change with the account that
    // runs the test. The variable stays set for the rest of the process.
    qputenv("USER", "alex");
    ModifyDeviceNameWindowController* window =
        ModifyDeviceNameWindowController::sharedInteractionTipWindow();
    window->showForFirstStart();
    save(window, QStringLiteral("sender_name"));
    // Three spaces are not an empty string, yet they hold no name. The confirm action is called
    // directly, as a click would do, and the next picture shows how the window answers.
    window->modifyDeviceName_editBox()->setText(QStringLiteral("   "));
    window->modifyDeviceName_confirmButtonClickAction();
    save(window, QStringLiteral("sender_name_empty"));
    window->close();
}

TEST(Gallery, PermissionWindows) {
    PermissionUtils::setSettingsOpener(std::make_unique<AlwaysOpens>());
    GetPermissionWindowController* permission =
        GetPermissionWindowController::sharedGetPermissionWindow();
    permission->showRemoteControlPermission();
    save(permission, QStringLiteral("permission_remote_control"));
    PermissionUtils::setSettingsOpener(nullptr);
    permission->showCaptureScreenPermission();  // nothing to open on this desktop
    save(permission, QStringLiteral("permission_capture_screen"));
    permission->close();

    RemoteControlConsentWindowController* consent =
        RemoteControlConsentWindowController::sharedConsentWindow();
    // The question is drawn but not answered; closing the window ends it.
    consent->showQuestion();
    save(consent, QStringLiteral("remote_control_consent"));
    consent->close();

    LocationTipsWinController::checkLocationTips();
    // The check hands back no window, so the picture is taken through the shared accessor.
    save(LocationTipsWinController::sharedLocationTipWindow(), QStringLiteral("location_tip"));
    LocationTipsWinController::sharedLocationTipWindow()->close();
}
