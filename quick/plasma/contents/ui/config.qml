// The wallpaper's settings page: what the saver's settings dialog offers (the scene, the symbol
// colour, a grey or a picture behind, each scene's settings) and the wallpaper's frame rate, in
// Russian where Plasma speaks Russian, else in English. Each value is kept as the text the
// settings file would hold.
import QtQuick
import QtQuick.Controls as QQC2
import QtQuick.Dialogs as QtDialogs
import QtQuick.Layouts
import org.kde.kirigami as Kirigami

Kirigami.FormLayout {
    id: page

    property string cfg_GeneralSimColor
    property string cfg_GeneralBGColor
    property string cfg_GeneralBGPic
    property string cfg_GeneralBGPicPath
    property string cfg_GeneralVarNum
    property string cfg_FirstVarSimCount
    property string cfg_FirstVarMoving
    property string cfg_FirstVarChBrightness
    property string cfg_FirstVarMovingSpeed
    property string cfg_FirstVarChBrightnessSpeed
    property string cfg_FirstVarMinSimSize
    property string cfg_FirstVarMaxSimSize
    property string cfg_SecondVarSimCount
    property string cfg_SecondVarMoving
    property string cfg_SecondVarSimSize
    property string cfg_SecondVarMovingSpeed
    property string cfg_SecondVarChBrightnessSpeed
    property string cfg_ThirdVarChainsCount
    property string cfg_ThirdVarSimCount
    property string cfg_ThirdVarMovSpeed
    property string cfg_ThirdVarRotSpeed
    property string cfg_ThirdVarSimSize
    property string cfg_ThirdVarRotation
    property string cfg_ThirdVarRotDirection
    property string cfg_WallpaperOnBattery
    property string cfg_WallpaperMaxFps

    readonly property bool russian: Qt.locale().name.startsWith("ru")
    function tr(english, russian) { return page.russian ? russian : english }

    // A number chosen from a list; `key` names the cfg_ property it shows and sets.
    component Choice: QQC2.ComboBox {
        required property string key
        property var values: []
        textRole: "text"
        valueRole: "value"
        implicitContentWidthPolicy: QQC2.ComboBox.WidestText
        model: values
        currentIndex: Math.max(0, indexOfValue(Number(page["cfg_" + key])))
        onActivated: page["cfg_" + key] = String(currentValue)
    }
    // A number in a range.
    component Amount: QQC2.SpinBox {
        required property string key
        editable: true
        value: Number(page["cfg_" + key])
        onValueModified: page["cfg_" + key] = String(value)
    }
    // On or off, as 1 or 0.
    component Toggle: QQC2.CheckBox {
        required property string key
        checked: page["cfg_" + key] === "1"
        onToggled: page["cfg_" + key] = checked ? "1" : "0"
    }

    Choice {
        Kirigami.FormData.label: page.tr("Scene:", "Вариация:")
        key: "GeneralVarNum"
        values: [{value: 1, text: page.tr("Variation 1: zooming symbols", "Вариация N1")},
                 {value: 2, text: page.tr("Variation 2: drifting symbols", "Вариация N2")},
                 {value: 3, text: page.tr("Variation 3: turning chains", "Вариация N3")}]
    }
    Choice {
        Kirigami.FormData.label: page.tr("Symbol colour:", "Цвет символов:")
        key: "GeneralSimColor"
        values: [{value: 1, text: page.tr("Red", "Красный")},
                 {value: 2, text: page.tr("Green", "Зеленый")},
                 {value: 3, text: page.tr("Blue", "Синий")}]
    }
    RowLayout {
        Kirigami.FormData.label: page.tr("Background colour:", "Цвет фона:")
        // A grey: the same level in each of the colour's three bytes.
        QQC2.Slider {
            id: grey
            from: 0
            to: 255
            stepSize: 1
            value: Number(page.cfg_GeneralBGColor) & 0xff
            onMoved: page.cfg_GeneralBGColor = String(value * 0x010101)
        }
        Rectangle {
            implicitWidth: Kirigami.Units.gridUnit * 2
            implicitHeight: Kirigami.Units.gridUnit
            color: Qt.rgba(grey.value / 255, grey.value / 255, grey.value / 255, 1)
            border.color: Kirigami.Theme.textColor
        }
    }
    RowLayout {
        Kirigami.FormData.label: page.tr("Background picture:", "Фоновый рисунок:")
        Toggle {
            key: "GeneralBGPic"
            text: page.tr("Show", "Есть")
        }
        QQC2.TextField {
            Layout.fillWidth: true
            text: page.cfg_GeneralBGPicPath
            onTextEdited: page.cfg_GeneralBGPicPath = text
        }
        QQC2.Button {
            icon.name: "document-open"
            text: page.tr("Choose…", "Выбрать…")
            onClicked: pictureDialog.open()
        }
    }
    QtDialogs.FileDialog {
        id: pictureDialog
        title: page.tr("Choose a background picture", "Выбор фонового рисунка")
        nameFilters: [page.tr("Windows bitmaps (*.bmp)", "Рисунки Windows (*.bmp)")]
        onAccepted: page.cfg_GeneralBGPicPath = decodeURIComponent(selectedFile.toString().replace(/^file:\/\//, ""))
    }

    Kirigami.Separator {
        Kirigami.FormData.isSection: true
        Kirigami.FormData.label: page.tr("Variation 1", "Вариация 1")
    }
    Amount { Kirigami.FormData.label: page.tr("Number of symbols:", "Количество символов:"); key: "FirstVarSimCount"; from: 10; to: 100 }
    Choice {
        Kirigami.FormData.label: page.tr("Approach/recede:", "Приближение/удаление:")
        key: "FirstVarMoving"
        values: [{value: 1, text: page.tr("Approach only", "Только приближение")},
                 {value: 2, text: page.tr("Recede only", "Только удаление")},
                 {value: 3, text: page.tr("Approach and recede", "И приближение и удаление")}]
    }
    Toggle { Kirigami.FormData.label: page.tr("Brightness:", "Яркость:"); key: "FirstVarChBrightness"; text: page.tr("Changing", "Изменять") }
    Amount { Kirigami.FormData.label: page.tr("Approach/recede speed:", "Скорость приближения/удаления:"); key: "FirstVarMovingSpeed"; from: 1; to: 10 }
    Amount { Kirigami.FormData.label: page.tr("Brightness change speed:", "Скорость изменения яркости:"); key: "FirstVarChBrightnessSpeed"; from: 1; to: 10 }
    Amount { Kirigami.FormData.label: page.tr("Smallest symbol:", "Наименьший символ:"); key: "FirstVarMinSimSize"; from: 10; to: 100 }
    Amount { Kirigami.FormData.label: page.tr("Largest symbol:", "Наибольший символ:"); key: "FirstVarMaxSimSize"; from: 20; to: 110 }

    Kirigami.Separator {
        Kirigami.FormData.isSection: true
        Kirigami.FormData.label: page.tr("Variation 2", "Вариация 2")
    }
    Amount { Kirigami.FormData.label: page.tr("Number of symbols:", "Количество символов:"); key: "SecondVarSimCount"; from: 10; to: 100 }
    Toggle { Kirigami.FormData.label: page.tr("Movement:", "Движение:"); key: "SecondVarMoving"; text: page.tr("On", "Включено") }
    Amount { Kirigami.FormData.label: page.tr("Symbol size:", "Размер символов:"); key: "SecondVarSimSize"; from: 1; to: 7 }
    Amount { Kirigami.FormData.label: page.tr("Movement speed:", "Скорость движения:"); key: "SecondVarMovingSpeed"; from: 1; to: 10 }
    Amount { Kirigami.FormData.label: page.tr("Brightness change speed:", "Скорость изменения яркости:"); key: "SecondVarChBrightnessSpeed"; from: 1; to: 10 }

    Kirigami.Separator {
        Kirigami.FormData.isSection: true
        Kirigami.FormData.label: page.tr("Variation 3", "Вариация 3")
    }
    // (The most chains and symbols depend on the screen: the wallpaper keeps what fits.)
    Amount { Kirigami.FormData.label: page.tr("Number of chains:", "Количество цепочек:"); key: "ThirdVarChainsCount"; from: 10; to: 1000 }
    Amount { Kirigami.FormData.label: page.tr("Symbols per chain:", "Количество символов в цепочке:"); key: "ThirdVarSimCount"; from: 5; to: 1000 }
    Amount { Kirigami.FormData.label: page.tr("Movement speed:", "Скорость движения:"); key: "ThirdVarMovSpeed"; from: 1; to: 10 }
    Amount { Kirigami.FormData.label: page.tr("Turning speed:", "Скорость вращения:"); key: "ThirdVarRotSpeed"; from: 1; to: 10 }
    Amount { Kirigami.FormData.label: page.tr("Symbol size:", "Размер символов:"); key: "ThirdVarSimSize"; from: 1; to: 7 }
    Choice {
        Kirigami.FormData.label: page.tr("Turning:", "Вращение:")
        key: "ThirdVarRotation"
        values: [{value: 1, text: page.tr("None", "Нет")}, {value: 2, text: page.tr("Axis 1", "Ось 1")},
                 {value: 3, text: page.tr("Axis 2", "Ось 2")}, {value: 4, text: page.tr("Axis 3", "Ось 3")}]
    }
    Choice {
        Kirigami.FormData.label: page.tr("Turning direction:", "Направление вращения:")
        key: "ThirdVarRotDirection"
        values: [{value: 1, text: page.tr("Forward", "Прямое")}, {value: 0, text: page.tr("Reverse", "Обратное")}]
    }

    Kirigami.Separator {
        Kirigami.FormData.isSection: true
        Kirigami.FormData.label: page.tr("Frames", "Кадры")
    }
    Amount { Kirigami.FormData.label: page.tr("At most a second:", "Не больше в секунду:"); key: "WallpaperMaxFps"; from: 10; to: 60 }
    Choice {
        Kirigami.FormData.label: page.tr("On battery:", "От батареи:")
        key: "WallpaperOnBattery"
        values: [{value: 0, text: page.tr("Paused", "Остановлено")}, {value: 1, text: page.tr("Half the frames", "Вдвое реже")},
                 {value: 2, text: page.tr("As on mains", "Как от сети")}]
    }
}
