// The desktop's (and the lock screen's) background: the rain of the saver, with the settings of
// this wallpaper's configuration. It pauses while a maximized or full-screen window covers its
// screen (unless the desktop is shown) or the screen is powered down, as Plasma's animated
// pictures do, and follows the power supply as the saver's own wallpaper does.
import QtQuick
import QtQuick.Window
import org.kde.plasma.plasmoid
import org.kde.kwindowsystem
import org.kde.plasma.wallpapers.image as PlasmaImage
import Tessarine

WallpaperItem {
    id: root

    readonly property rect desktopRect: Window.window
        ? Qt.rect(Window.window.x, Window.window.y, Window.window.width, Window.window.height)
        : Qt.rect(0, 0, 0, 0)

    KWindowSystem { id: windowSystem }
    PlasmaImage.MaximizedWindowMonitor {
        id: covering
        targetRect: root.desktopRect
    }
    PlasmaImage.DPMSMonitor {
        id: display
        window: root.Window.window
    }

    Rain {
        anchors.fill: parent
        wallpaper: true
        running: (covering.count === 0 || windowSystem.showingDesktop) && display.monitorOn
        configuration: root.configuration
    }
}
