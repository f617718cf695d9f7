import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Nimbrel

// The toast overlay host: above every page, so a toast outlives the page that showed it.
Item {
    id: overlay
    z: 1000
    readonly property var toast: App.toast

    Rectangle {
        id: card
        objectName: "toastCard"
        visible: overlay.toast.visible
        // A busy indicator blocks the middle; messages sit low so the page stays readable.
        anchors.horizontalCenter: parent.horizontalCenter
        y: overlay.toast.kind === "loading" ? (overlay.height - height) / 2 : overlay.height * 0.74
        width: Math.min(overlay.width - 80, content.implicitWidth + 40)
        height: content.implicitHeight + 28
        radius: 10
        color: "#E6222222"

        Column {
            id: content
            anchors.centerIn: parent
            spacing: 10

            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: overlay.toast.kind === "loading"
                running: visible
                Material.accent: Material.Yellow
                width: 40
                height: 40
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: overlay.toast.kind === "success" || overlay.toast.kind === "error"
                         || overlay.toast.kind === "info"
                font.family: "Material Icons"
                font.pixelSize: 30
                text: overlay.toast.kind === "success" ? "check_circle"
                    : overlay.toast.kind === "error" ? "error" : "info"
                color: overlay.toast.kind === "success" ? "#4CAF50"
                     : overlay.toast.kind === "error" ? "#F44336" : "#FFFFFF"
            }
            Label {
                objectName: "toastText"
                width: Math.min(implicitWidth, overlay.width - 120)
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: "white"
                font.pixelSize: 15
                textFormat: Text.PlainText
                text: overlay.toast.text
            }
        }
    }
}
