import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Nimbrel

// The subscription time panel of the home page. isOn only chooses the colours.
Column {
    id: root
    objectName: "userTime"

    property bool isOn: false

    spacing: 8

    UserTimeState {
        id: timeState
        isOn: root.isOn
    }
    Component.onCompleted: timeState.getTime()

    Row {
        spacing: 6
        Label {
            objectName: "userTimeHeading"
            anchors.verticalCenter: parent.verticalCenter
            text: "我的时长"
            color: timeState.headingColor
            font.pixelSize: 16
            font.bold: true
        }
        ToolButton {
            objectName: "userTimeRefresh"
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            padding: 0
            contentItem: Label {
                objectName: "userTimeRefreshIcon"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.family: "Material Icons"
                font.pixelSize: 18
                color: timeState.headingColor
                text: "\ue5d5"
            }
            onClicked: timeState.getTime()
        }
    }

    Item {
        objectName: "userTimeCard"
        width: root.width
        height: cardContent.implicitHeight + 28

        // The raised look, drawn: shader effects are missing under software rendering.
        Rectangle {
            objectName: "userTimeCardShadow"
            visible: timeState.cardElevation > 0
            anchors.fill: parent
            anchors.topMargin: timeState.cardElevation
            anchors.bottomMargin: -timeState.cardElevation
            radius: 11
            color: "#40000000"
        }
        Rectangle {
            objectName: "userTimeCardBackground"
            anchors.fill: parent
            radius: 10
            color: timeState.cardColor
        }

        Item {
            id: cardContent
            anchors.fill: parent
            anchors.margins: 14
            implicitHeight: details.implicitHeight

            Column {
                id: details
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                Label {
                    text: "国际加速器"
                    color: timeState.textColor
                    font.bold: true
                    font.pixelSize: 15
                }
                Label {
                    objectName: "dueDateLine"
                    textFormat: Text.PlainText
                    text: timeState.dueDateLine
                    color: timeState.textColor
                    font.pixelSize: 13
                }
                ProgressBar {
                    id: usageBar
                    objectName: "usageBar"
                    width: 170
                    height: 3
                    value: 1
                    background: Rectangle {
                        objectName: "usageBarTrack"
                        implicitHeight: 3
                        radius: 1.5
                        color: timeState.trackColor
                    }
                    contentItem: Item {
                        Rectangle {
                            objectName: "usageBarFill"
                            width: parent.width * usageBar.visualPosition
                            height: parent.height
                            radius: 1.5
                            color: timeState.fillColor
                        }
                    }
                }
                Label {
                    text: "已用 0M / 总计 无限制"
                    color: timeState.textColor
                    font.pixelSize: 12
                }
            }

            Button {
                objectName: "rechargeButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 80
                height: 25
                padding: 0
                topInset: 0
                bottomInset: 0
                text: "充值"
                background: Rectangle {
                    radius: 12.5
                    color: Colors.yellow
                }
                contentItem: Label {
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: "充值"
                    color: Colors.gray
                    font.pixelSize: 13
                    font.bold: true
                }
                onClicked: timeState.openRecharge()
            }
        }
    }
}
