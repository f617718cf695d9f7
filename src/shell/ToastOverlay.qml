import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Nimbrel

// The toast overlay host: above every page, so a toast outlives the page that showed it.
Item {
    id: overlay
    z: 1000
    readonly property var toast: App.toast
    // The toast service may be gone before this item at the end of the program.
    readonly property bool shown: toast ? toast.visible : false
    readonly property string kind: toast ? toast.kind : ""
    readonly property string message: toast ? toast.text : ""

    Rectangle {
        id: card
        objectName: "toastCard"
        visible: overlay.shown
        // A busy indicator blocks the middle; messages sit low so the page stays readable.
        anchors.horizontalCenter: parent.horizontalCenter
        y: overlay.kind === "loading" ? (overlay.height - height) / 2 : overlay.height * 0.74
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
                visible: overlay.kind === "loading"
                running: visible
                Material.accent: Material.Yellow
                width: 40
                height: 40
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: overlay.kind === "success" || overlay.kind === "error"
                         || overlay.kind === "info"
                font.family: "Material Icons"
                font.pixelSize: 30
                text: overlay.kind === "success" ? "check_circle"
                    : overlay.kind === "error" ? "error" : "info"
                color: overlay.kind === "success" ? "#4CAF50"
                     : overlay.kind === "error" ? "#F44336" : "#FFFFFF"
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
                text: overlay.message
            }
        }
    }
}
