pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Nimbrel

// "优质线路": a heading with a refresh icon, then every line as a card in one horizontal row.
Column {
    id: panel
    objectName: "recentConnection"

    property bool isOn: false
    readonly property alias panelState: recent

    spacing: 8

    RecentConnectionState {
        id: recent
        isOn: panel.isOn
    }

    Row {
        x: 20
        spacing: 2

        Label {
            objectName: "recentHeading"
            anchors.verticalCenter: parent.verticalCenter
            text: "优质线路"
            color: recent.headingColor
            font.pixelSize: 16
            font.bold: true
        }
        ToolButton {
            objectName: "refreshLines"
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 36
            implicitHeight: 36
            padding: 0
            contentItem: Label {
                objectName: "refreshIcon"
                text: "\ue5d5"
                font.family: "Material Icons"
                font.pixelSize: 20
                color: recent.headingColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: recent.getServerList()
        }
    }

    Flickable {
        objectName: "lineCardRow"
        width: panel.width
        height: 112
        contentWidth: cardRow.width + 40
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: cardRow
            x: 20
            y: 4
            spacing: 12

            Repeater {
                model: recent.cards

                AbstractButton {
                    id: card
                    objectName: "lineCard" + index

                    required property int index
                    required property lineCard modelData
                    readonly property int elevation: modelData.elevation

                    width: 185
                    height: 100
                    padding: 12
                    onClicked: recent.chooseCard(index)

                    background: Item {
                        // The shadow is its own item, beneath the card.
                        PaintedGlow {
                            visible: card.elevation > 0
                            y: card.elevation / 2
                            width: parent.width
                            height: parent.height
                            glowRadius: card.elevation * 2
                            spread: 0.05
                            cornerRadius: 10 + glowRadius
                            color: "#30000000"
                        }
                        Rectangle {
                            objectName: "cardBackground"
                            anchors.fill: parent
                            radius: 10
                            color: card.modelData.cardColor

                            PressFeedback {
                                width: parent.width
                                height: parent.height
                                clipRadius: 10
                                pressed: card.pressed
                                anchor: card
                                active: card.down || card.hovered
                                color: card.Material.rippleColor
                            }
                        }
                    }

                    contentItem: Column {
                        spacing: 6

                        Row {
                            spacing: 8
                            Image {
                                objectName: "cardFlag"
                                width: 50
                                // The flag pictures' 140 × 94 proportions.
                                height: width * 94 / 140
                                source: card.modelData.flagSource
                                fillMode: Image.Stretch
                            }
                            Label {
                                objectName: "cardAbnormal"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: card.modelData.abnormal
                                text: "异常"
                                color: "#F44336"
                                font.bold: true
                            }
                        }

                        LineCardLabels {
                            width: parent.width
                            name: card.modelData.name
                            region: card.modelData.region
                            userCountText: card.modelData.userCountText
                            labelColor: card.modelData.labelColor
                            userCountColor: card.modelData.userCountColor
                        }

                        Row {
                            spacing: 4
                            Label {
                                objectName: "connectedIcon"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: card.modelData.connected
                                text: "\uFCA4"
                                font.family: "Material Design Icons"
                                font.pixelSize: 16
                                color: card.modelData.markColor
                            }
                            Label {
                                objectName: "cardMark"
                                anchors.verticalCenter: parent.verticalCenter
                                textFormat: Text.PlainText
                                text: card.modelData.markText
                                color: card.modelData.markColor
                                font.bold: card.modelData.connected
                            }
                        }
                    }
                }
            }
        }
    }
}
