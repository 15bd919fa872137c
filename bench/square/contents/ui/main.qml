// A full-screen wallpaper that shows a new frame at every refresh and draws almost nothing: what
// Qt Quick's frames cost by themselves.
import QtQuick
import org.kde.plasma.plasmoid

WallpaperItem {
    Rectangle {
        anchors.fill: parent
        color: "black"
        Rectangle {
            width: 40
            height: 40
            color: "green"
            NumberAnimation on x { from: 0; to: 400; duration: 4000; loops: Animation.Infinite }
        }
    }
}
