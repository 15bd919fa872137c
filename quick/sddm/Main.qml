// The login screen: the rain on every screen, with the settings of theme.conf, behind a plain
// form on the primary one (user, password, session, keyboard layout, suspend, restart, shut
// down, and what went wrong), usable with the keyboard alone: Tab moves between the fields,
// Enter logs in.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessarine

Item {
    id: screen
    width: 1024
    height: 768

    readonly property bool russian: Qt.locale().name.startsWith("ru")
    function tr(english, russian) { return screen.russian ? russian : english }
    // The form on the primary screen only; the others show the rain alone.
    readonly property bool showsForm: typeof primaryScreen === "undefined" || primaryScreen

    Rain {
        anchors.fill: parent
        configuration: config
    }

    Connections {
        target: sddm
        function onLoginFailed() {
            message.text = screen.tr("Login failed.", "Вход не удался.")
            password.text = ""
            password.forceActiveFocus()
        }
        function onLoginSucceeded() {
            message.text = ""
        }
    }

    function logIn() {
        message.text = ""
        sddm.login(user.text, password.text, session.currentIndex)
    }

    Rectangle {
        visible: screen.showsForm
        anchors.centerIn: parent
        width: form.implicitWidth + 48
        height: form.implicitHeight + 48
        radius: 6
        color: "#101810"
        border.color: "#3a7a3a"

        ColumnLayout {
            id: form
            anchors.centerIn: parent
            spacing: 8

            Label {
                Layout.alignment: Qt.AlignHCenter
                text: sddm.hostName
                color: "#7fdf7f"
                font.pixelSize: 20
            }
            GridLayout {
                columns: 2
                columnSpacing: 12
                Label { text: screen.tr("User", "Пользователь"); color: "#c0ffc0" }
                TextField {
                    id: user
                    objectName: "user"
                    Layout.preferredWidth: 260
                    text: userModel.lastUser
                    onAccepted: password.forceActiveFocus()
                }
                Label { text: screen.tr("Password", "Пароль"); color: "#c0ffc0" }
                TextField {
                    id: password
                    objectName: "password"
                    Layout.preferredWidth: 260
                    echoMode: TextInput.Password
                    onAccepted: screen.logIn()
                }
                Label { text: screen.tr("Session", "Сеанс"); color: "#c0ffc0" }
                ComboBox {
                    id: session
                    Layout.preferredWidth: 260
                    model: sessionModel
                    textRole: "name"
                    currentIndex: sessionModel.lastIndex
                }
                Label { text: screen.tr("Keyboard", "Раскладка"); color: "#c0ffc0" }
                ComboBox {
                    id: layout
                    Layout.preferredWidth: 260
                    model: keyboard.layouts
                    textRole: "longName"
                    currentIndex: keyboard.currentLayout
                    onActivated: keyboard.currentLayout = currentIndex
                }
            }
            Label {
                id: message
                objectName: "message"
                Layout.alignment: Qt.AlignHCenter
                color: "#ff8080"
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Button {
                    text: screen.tr("Log in", "Войти")
                    onClicked: screen.logIn()
                }
                Button {
                    text: screen.tr("Suspend", "Ждущий режим")
                    enabled: sddm.canSuspend
                    onClicked: sddm.suspend()
                }
                Button {
                    text: screen.tr("Restart", "Перезагрузить")
                    enabled: sddm.canReboot
                    onClicked: sddm.reboot()
                }
                Button {
                    text: screen.tr("Shut down", "Выключить")
                    enabled: sddm.canPowerOff
                    onClicked: sddm.powerOff()
                }
            }
        }
    }

    Component.onCompleted: {
        if (!screen.showsForm) return
        if (user.text === "") user.forceActiveFocus()
        else password.forceActiveFocus()
    }
}
