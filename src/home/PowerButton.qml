import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Nimbrel

// The connect/disconnect button: a rounded square with the power symbol inside a rounded
// surround. Its state shows only by colour.
AbstractButton {
    id: button
    objectName: "powerButton"

    required property HomePageState homeState
    readonly property color faceColor: homeState.isOn ? Colors.gray : "#FF9E9E9E"
    readonly property color surroundColor: homeState.isOn ? "#20000000" : "#FF606060"

    implicitWidth: 128
    implicitHeight: 128
    onClicked: homeState.pressPowerButton()

    background: Rectangle {
        objectName: "powerSurround"
        radius: 36
        color: button.surroundColor

        Rectangle {
            objectName: "powerFace"
            anchors.centerIn: parent
            width: 88
            height: 88
            radius: 24
            color: button.faceColor

            PressFeedback {
                width: parent.width
                height: parent.height
                clipRadius: parent.radius
                pressed: button.pressed
                anchor: button
                active: button.down || button.hovered
                color: button.Material.rippleColor
            }
        }
    }

    contentItem: Label {
        text: "\ue8ac"
        font.family: "Material Icons"
        font.pixelSize: 48
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
