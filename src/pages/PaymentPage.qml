pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Nimbrel

// "/pay": choose a card and a payment method, then pay in the browser.
Page {
    id: page
    objectName: "PaymentPage"

    PaymentPageState { id: payState }
    Component.onCompleted: payState.initialize()

    header: ToolBar {
        // Flat: the raised look needs shader effects that software rendering lacks.
        Material.elevation: 0
        Material.background: Colors.yellow
        Material.foreground: Colors.gray
        Row {
            anchors.fill: parent
            ToolButton {
                objectName: "backButton"
                font.family: "Material Icons"
                font.pixelSize: 24
                text: "\ue5c4"
                onClicked: App.navigator.pop()
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "支付"
                font.pixelSize: 20
                font.bold: true
            }
        }
    }

    Column {
        anchors.fill: parent
        spacing: 18

        // The notice band: the text passes leftwards, repeats after a gap, and pauses after each pass.
        Item {
            objectName: "noticeBand"
            width: page.width
            height: 28
            clip: true

            Row {
                id: noticeRow
                objectName: "noticeRow"
                anchors.verticalCenter: parent.verticalCenter
                spacing: payState.noticeGap
                Repeater {
                    model: 2
                    Label {
                        textFormat: Text.PlainText
                        text: payState.noticeText
                        color: "#1E88E5"
                        font.pixelSize: 14
                    }
                }
            }
            SequentialAnimation {
                objectName: "noticeAnimation"
                // Also still while the window is hidden or minimised: nobody sees it move.
                running: page.visible && noticeRow.width > 0 && page.Window.visibility !== Window.Hidden
                         && page.Window.visibility !== Window.Minimized
                loops: Animation.Infinite
                NumberAnimation {
                    target: noticeRow
                    property: "x"
                    from: 0
                    to: -(noticeRow.width + payState.noticeGap) / 2
                    duration: payState.noticePassMs((noticeRow.width - payState.noticeGap) / 2)
                }
                PauseAnimation { duration: payState.noticePauseMs }
            }
        }

        Label {
            x: 16
            text: "选择卡类型（Pc、安卓双版本）"
            font.pixelSize: 16
            font.bold: true
        }

        Row {
            id: cardRow
            readonly property real gap: (page.width - 300) / 4
            x: gap
            spacing: gap
            Repeater {
                model: payState.cards
                AbstractButton {
                    id: rechargeCard
                    required property rechargeCard modelData
                    objectName: "card-" + modelData.name
                    width: 100
                    height: 100
                    readonly property bool chosen: payState.chosenCard === modelData.name
                    background: Rectangle {
                        objectName: "cardFace"
                        radius: 8
                        color: rechargeCard.chosen ? Colors.yellow : "#E0E0E0"
                    }
                    contentItem: Column {
                        topPadding: 24
                        spacing: 8
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            textFormat: Text.PlainText
                            text: rechargeCard.modelData.name
                            color: Colors.gray
                            font.pixelSize: 18
                            font.bold: true
                        }
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            textFormat: Text.PlainText
                            text: rechargeCard.modelData.price
                            color: Colors.gray
                            font.pixelSize: 16
                        }
                    }
                    onClicked: payState.chosenCard = rechargeCard.modelData.name
                }
            }
        }

        Label {
            x: 16
            text: "选择支付方式"
            font.pixelSize: 16
            font.bold: true
        }

        Column {
            x: 8
            Repeater {
                model: payState.payMethods
                RadioButton {
                    required property string modelData
                    // The mark follows the chosen method only.
                    checkable: false
                    autoExclusive: false
                    checked: payState.chosenMethod === modelData
                    text: modelData
                    onClicked: payState.chosenMethod = modelData
                }
            }
        }

        Button {
            objectName: "payButton"
            x: 16
            width: page.width - 32
            height: 50
            topInset: 0
            bottomInset: 0
            text: "支付"
            background: Rectangle {
                radius: 6
                color: Colors.yellow
            }
            contentItem: Label {
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "支付"
                color: Colors.gray
                font.pixelSize: 18
                font.bold: true
            }
            onClicked: payState.pay()
        }
    }

    Rectangle {
        objectName: "payBar"
        visible: payState.barVisible
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 48
        color: "#D32F2F"
        Label {
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            textFormat: Text.PlainText
            text: payState.barText
            color: "white"
            font.pixelSize: 15
        }
    }
}
