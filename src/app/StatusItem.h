#pragma once
// The status item: an icon in the desktop's tray with the status menu, whose picture shows
// whether this machine is casting. Where the desktop has no tray the item keeps its menu and
// picture but shows nothing.
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

class QMenu;
class QSystemTrayIcon;

namespace kavora {

inline constexpr char kStatusPictureNormal[] = "icon_Kavora_normal";
inline constexpr char kStatusPictureActive[] = "icon_Kavora_active";

// The status pictures by name, 21 x 18 points; a null icon for an unknown name.
QIcon statusPicture(const QString& name);

class StatusItem : public QObject {
    Q_OBJECT
public:
    // The picture follows KavoraGlobal::setIsCasting, changed on the main queue.
    explicit StatusItem(QMenu* menu);
    ~StatusItem() override;

    QString pictureName() const { return pictureName_; }
    QSystemTrayIcon* tray() const { return tray_; }  // null without a tray

signals:
    // The icon itself was clicked (not its menu).
    void clicked();

private:
    void showPicture(const QString& name);

    QSystemTrayIcon* tray_ = nullptr;
    QString pictureName_;
};

namespace KavoraGlobal {

// Makes the process's status item with the normal picture and the menu attached; the item lives
// as long as the menu.
void initStatusItem(QMenu* menu);
StatusItem* statusItem();

}  // namespace KavoraGlobal
}  // namespace kavora
