import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Nimbrel

// Shows whatever dialog the dialog kit holds. Modal: the page behind can not be used.
Item {
    id: host
    z: 900
    readonly property var kit: App.dialogs
    // The dialog kit may be gone before this item at the end of the program.
    visible: kit ? kit.visible : false

    Rectangle {
        anchors.fill: parent
        color: "#80000000"
        MouseArea {
            anchors.fill: parent
            onClicked: host.kit.pressOutside()
        }
    }

    Pane {
        objectName: "dialogCard"
        anchors.centerIn: parent
        width: Math.min(host.width - 60, 380)
        Material.elevation: 8
        Material.background: "white"
        padding: 20

        Column {
            width: parent.width
            spacing: 16

            Label {
                objectName: "dialogTitle"
                visible: text.length > 0
                width: parent.width
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 18
                font.bold: true
                textFormat: Text.PlainText
                text: host.kit ? host.kit.title : ""
            }
            Label {
                objectName: "dialogText"
                visible: text.length > 0
                width: parent.width
                wrapMode: Text.Wrap
                font.pixelSize: 15
                textFormat: Text.PlainText
                text: host.kit ? host.kit.text : ""
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16

                Button {
                    objectName: "dialogCancel"
                    visible: host.kit ? host.kit.kind === "confirm" : false
                    text: host.kit ? host.kit.cancelText : ""
                    flat: true
                    onClicked: host.kit.pressCancel()
                }
                Button {
                    objectName: "dialogOk"
                    text: host.kit ? host.kit.okText : ""
                    highlighted: true
                    Material.accent: Material.Yellow
                    onClicked: host.kit.pressOk()
                }
            }
        }
    }
}
