// The desktop's (and the lock screen's) background: the rain of the saver, with the settings of
// this wallpaper's configuration. It pauses while a maximized or full-screen window covers its
// screen (unless the desktop is shown), as Plasma's animated pictures do, and follows the power
// supply as the saver's own wallpaper does.
import QtQuick
import QtQuick.Window
import org.kde.plasma.plasmoid
import org.kde.kwindowsystem
import org.kde.plasma.wallpapers.image as PlasmaImage
import Tessarine

WallpaperItem {
    id: root

    // The lock screen's greeter shows this package too: nothing covers it there.
    readonly property bool lockScreen: Qt.application.name === "kscreenlocker_greet"
    readonly property rect desktopRect: Window.window
        ? Qt.rect(Window.window.x, Window.window.y, Window.window.width, Window.window.height)
        : Qt.rect(0, 0, 0, 0)

    // The maximized and full-screen windows over this desktop, as Plasma's own animated pictures
    // watch them (Plasma 6.3 names the area regionGeometry, earlier and later ones targetRect).
    PlasmaImage.MaximizedWindowMonitor {
        id: covering
        Component.onCompleted: {
            const area = "regionGeometry" in covering ? "regionGeometry" : "targetRect"
            covering[area] = Qt.binding(() => root.desktopRect)
        }
    }

    Rain {
        anchors.fill: parent
        wallpaper: true
        running: root.lockScreen || covering.count === 0 || KWindowSystem.showingDesktop
        configuration: root.configuration
    }
}
