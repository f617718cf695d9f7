import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Nimbrel

// The connected bottom tile: a flat centred text button that opens the line list.
AbstractButton {
    id: tile
    objectName: "connectionStats"

    readonly property color contentColor: Colors.gray

    implicitHeight: 48
    onClicked: App.navigator.push("/serverList")

    background: PressFeedback {
        clipRadius: 8
        pressed: tile.pressed
        anchor: tile
        active: tile.down || tile.hovered
        color: tile.Material.rippleColor
    }

    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 6
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "\ue0c8"
                font.family: "Material Icons"
                font.pixelSize: 22
                color: tile.contentColor
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "其他加速节点"
                font.pixelSize: 16
                color: tile.contentColor
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "\ue5cc"
                font.family: "Material Icons"
                font.pixelSize: 22
                color: tile.contentColor
            }
        }
    }
}
