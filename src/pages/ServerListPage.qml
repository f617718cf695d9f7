pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Nimbrel

// "节点列表": every line with its user count, name, region and tags, and a "选择" button.
Page {
    id: page
    objectName: "ServerListPage"

    readonly property alias pageState: listState
    readonly property color green: "#FF4CAF50"
    readonly property color darkYellow: "#FFF9A825"

    ServerListPageState {
        id: listState
    }

    header: ToolBar {
        background: Rectangle {
            implicitHeight: 56
            color: Material.color(Material.Yellow)
        }

        ToolButton {
            id: back
            objectName: "backButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            contentItem: Label {
                text: "\ue5c4"
                font.family: "Material Icons"
                font.pixelSize: 24
                color: Colors.gray
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: App.navigator.pop()
        }
        Label {
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "节点列表"
            color: Colors.gray
            font.pixelSize: 20
            font.bold: true
        }
    }

    ListView {
        objectName: "serverList"
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        clip: true
        model: listState.rows
        ScrollIndicator.vertical: ScrollIndicator {
        }

        delegate: Rectangle {
            id: row
            objectName: "serverRow" + index

            required property int index
            required property lineRow modelData

            width: ListView.view.width
            height: Math.max(tagFlow.implicitHeight, choose.implicitHeight) + 24
            radius: 10
            color: "white"

            Flow {
                id: tagFlow
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - choose.width - 34
                spacing: 6

                Item {
                    width: 10
                    height: userCount.implicitHeight
                    Rectangle {
                        anchors.centerIn: parent
                        width: 10
                        height: 10
                        radius: 5
                        color: page.green
                    }
                }
                Label {
                    id: userCount
                    objectName: "rowUserCount"
                    textFormat: Text.PlainText
                    text: row.modelData.userCountText
                    color: page.green
                }
                Label {
                    objectName: "rowName"
                    textFormat: Text.PlainText
                    text: row.modelData.name
                    font.bold: true
                }
                Label {
                    objectName: "rowRegion"
                    textFormat: Text.PlainText
                    text: row.modelData.regionText
                }
                Repeater {
                    model: row.modelData.tags

                    AbstractButton {
                        id: chip
                        objectName: "tagChip"

                        required property string modelData

                        text: modelData
                        implicitWidth: Math.max(28, implicitContentWidth + 16)
                        implicitHeight: 22
                        onClicked: listState.logTag(modelData)
                        onPressAndHold: listState.logTag(modelData)

                        background: Rectangle {
                            radius: height / 2
                            color: "#FFE0E0E0"
                            PressFeedback {
                                width: parent.width
                                height: parent.height
                                clipRadius: parent.radius
                                pressed: chip.pressed
                                anchor: chip
                                active: chip.down || chip.hovered
                                color: chip.Material.rippleColor
                            }
                        }
                        contentItem: Label {
                            textFormat: Text.PlainText
                            text: chip.text
                            font.pixelSize: 12
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
            }

            AbstractButton {
                id: choose
                objectName: "chooseButton"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 64
                implicitHeight: 34
                onClicked: listState.choose(row.index)

                background: Rectangle {
                    radius: height / 2
                    color: page.darkYellow
                    PressFeedback {
                        width: parent.width
                        height: parent.height
                        clipRadius: parent.radius
                        pressed: choose.pressed
                        anchor: choose
                        active: choose.down || choose.hovered
                        color: choose.Material.rippleColor
                    }
                }
                contentItem: Label {
                    text: "选择"
                    color: "white"
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
