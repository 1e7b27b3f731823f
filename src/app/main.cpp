#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>
#include <csignal>

#include "app/MainWindow.h"
#include "core/FirstStart.h"
#include "core/KavoraGlobal.h"
#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "core/SystemInfo.h"
#include "mirroring/AudioOutputSwitcher.h"
#include "platform/BundleInfo.h"
#include "platform/VirtualAudioDevice.h"

namespace {

QIcon statusIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x2f, 0x7c, 0xf6));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(3, 6, 26, 18), 4, 4);
    painter.drawRect(QRectF(12, 24, 8, 3));
    return QIcon(pixmap);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kavora::kBundleName));
    QApplication::setApplicationVersion(QString::fromLatin1(kavora::kShortVersion));
    QApplication::setQuitOnLastWindowClosed(false);

    kavora::markFirstStart();
    kavora::log::initLogTool(kavora::log::logOptions(kavora::KavoraGlobal::appCachePath()));
    KVLogInfo("{}", std::string(94, '*'));

    // The virtual output that casts route the system sound to, for the life of the process; a
    // default output that a cast never gave back (the last run crashed) is restored first.
    kavora::audio_recover_default_output();
    const auto kavoraAudio = kavora::makePulseVirtualAudioDevice();
    if (!kavoraAudio->start(kavora::kKavoraAudioDeviceName,
                            kavora::NetworkPorts::current().loopback,
                            kavora::NetworkPorts::current().localAudio))
        KVLogWarn("no virtual audio output \"{}\": casts will carry no sound",
                  kavora::kKavoraAudioDeviceName);

    kavora::MainWindow window;
    kavora::KavoraGlobal::setOnlyWindow(&window);
    window.showScreen(new QWidget);
    window.show();

    std::unique_ptr<QSystemTrayIcon> tray;
    QMenu trayMenu;
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray = std::make_unique<QSystemTrayIcon>(statusIcon());
        trayMenu.addAction(kavora::localizedString("Status_Show"), [&window] {
            window.show();
            window.raise();
        });
        trayMenu.addAction(kavora::localizedString("Status_Quit"), &app, &QApplication::quit);
        tray->setContextMenu(&trayMenu);
        tray->show();
    } else {
        KVLogInfo("no system tray on this desktop; running without a status item");
    }

    const int code = app.exec();
    kavora::log::shutdown();
    return code;
}
