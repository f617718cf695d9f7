import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Nimbrel

// The title and the "更多" button that opens and closes the side menu.
Item {
    id: bar
    objectName: "logoBar"

    property bool isOn: false
    property ZoomDrawer drawer

    implicitHeight: 56

    Label {
        objectName: "logoTitle"
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        text: "NimbrelVPN"
        color: bar.isOn ? Colors.gray : "white"
        font.pixelSize: 28
        font.weight: Font.Black
    }

    AbstractButton {
        id: more
        objectName: "moreButton"
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: 36
        leftPadding: 10
        rightPadding: 16
        onClicked: bar.drawer.toggle()

        background: Rectangle {
            objectName: "moreBackground"
            radius: height / 2
            color: bar.isOn ? "#66000000" : Colors.darkSurface

            PressFeedback {
                width: parent.width
                height: parent.height
                clipRadius: parent.radius
                pressed: more.pressed
                anchor: more
                active: more.down || more.hovered
                color: more.Material.rippleColor
            }
        }

        contentItem: Row {
            spacing: 4
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "\ue5d4"
                font.family: "Material Icons"
                font.pixelSize: 20
                color: "#FFEB3B"
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "更多"
                color: "white"
                font.pixelSize: 14
            }
        }
    }
}
