import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Nimbrel

// The side menu behind the home page. The drawer that shows it connects closeRequested.
Rectangle {
    id: root
    objectName: "menuScreen"

    signal closeRequested

    color: Material.color(Material.Indigo)

    MenuScreenState {
        id: menuState
        onCloseRequested: root.closeRequested()
    }

    DragHandler {
        target: null
        xAxis.enabled: true
        yAxis.enabled: false
        onTranslationChanged: if (active) menuState.dragMoved(translation.x)
    }

    Column {
        id: entries
        x: 16
        y: 60
        width: Math.min(root.width - 32, 260)
        spacing: 6

        CircularImage {
            objectName: "menuLogo"
            source: App.asset("assets/tovik.png")
        }

        Item { width: 1; height: 20 }

        Repeater {
            model: menuState.items
            ItemDelegate {
                objectName: "menuEntry"
                width: entries.width
                text: modelData.title
                contentItem: Row {
                    spacing: 16
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        font.family: "Material Icons"
                        font.pixelSize: 26
                        color: "white"
                        text: modelData.icon
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.title
                        color: "white"
                        font.pixelSize: 20
                        font.bold: true
                    }
                }
                onClicked: menuState.pushPage(modelData.title)
            }
        }
    }

    ItemDelegate {
        objectName: "logoutEntry"
        x: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 40
        width: entries.width
        text: "退出"
        contentItem: Row {
            spacing: 16
            Label {
                anchors.verticalCenter: parent.verticalCenter
                font.family: "Material Icons"
                font.pixelSize: 26
                color: "white"
                text: "\ue888"
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "退出"
                color: "white"
                font.pixelSize: 18
            }
        }
        onClicked: menuState.logout()
    }
}
