import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Nimbrel

// The disconnected bottom tile: a strong yellow bar with a soft glow that opens the line list.
AbstractButton {
    id: tile
    objectName: "selectLocation"

    readonly property color tileColor: "#FFFDD835"

    implicitHeight: 60
    leftPadding: 20
    rightPadding: 16
    onClicked: App.navigator.push("/serverList")

    background: Item {
        PaintedGlow {
            x: 6
            y: 8
            width: parent.width - 12
            height: parent.height - 8
            glowRadius: 12
            spread: 0.1
            cornerRadius: 16 + glowRadius
            color: "#80FDD835"
        }
        Rectangle {
            objectName: "selectLocationFace"
            anchors.fill: parent
            radius: 16
            color: tile.tileColor

            PressFeedback {
                width: parent.width
                height: parent.height
                clipRadius: parent.radius
                pressed: tile.pressed
                anchor: tile
                active: tile.down || tile.hovered
                color: tile.Material.rippleColor
            }
        }
    }

    contentItem: RowLayout {
        spacing: 10
        Label {
            text: "\ue0c8"
            font.family: "Material Icons"
            font.pixelSize: 24
            color: Colors.gray
        }
        Label {
            text: "选择加速节点"
            font.bold: true
            font.pixelSize: 16
            color: Colors.gray
        }
        Item {
            Layout.fillWidth: true
        }
        Label {
            text: "\ue5cc"
            font.family: "Material Icons"
            font.pixelSize: 24
            color: Colors.gray
        }
    }
}
