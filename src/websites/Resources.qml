import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Nimbrel

// "/resources": the provider's shared websites, searchable by name.
Page {
    id: page
    objectName: "Resources"

    ResourcesState { id: resourcesState }
    Component.onCompleted: resourcesState.initialize()

    background: Rectangle { color: Colors.gray }

    header: ToolBar {
        Material.background: Colors.darkSurface
        Material.foreground: "white"
        Material.elevation: 0
        height: 56

        ToolButton {
            id: back
            objectName: "backButton"
            anchors.verticalCenter: parent.verticalCenter
            font.family: "Material Icons"
            font.pixelSize: 24
            text: "\ue5c4"
            onClicked: App.navigator.pop()
        }
        TextField {
            objectName: "searchField"
            anchors.left: back.right
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            height: 38
            topPadding: 0
            bottomPadding: 0
            leftPadding: 40
            verticalAlignment: TextInput.AlignVCenter
            placeholderText: "查找网站"
            placeholderTextColor: "#9E9E9E"
            color: "white"
            font.pixelSize: 15
            background: Rectangle {
                radius: 19
                color: "#4A4A4A"
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                    font.family: "Material Icons"
                    font.pixelSize: 20
                    color: "#BDBDBD"
                    text: "\ue8b6"
                }
            }
            onTextChanged: resourcesState.onSearch(text)
        }
    }

    Label {
        objectName: "emptyText"
        anchors.centerIn: parent
        visible: resourcesState.empty
        text: "No users found"
        color: "white"
        font.pixelSize: 18
    }

    ListView {
        objectName: "websiteList"
        anchors.fill: parent
        visible: !resourcesState.empty
        model: resourcesState.websites
        clip: true

        delegate: Item {
            id: row
            required property int index
            required property string name
            required property string url
            required property string picture
            required property bool isOpened

            width: ListView.view.width
            height: 84

            NetworkAvatar {
                id: avatar
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 60
                height: 60
                source: row.picture
            }
            Column {
                anchors.left: avatar.right
                anchors.leftMargin: 14
                anchors.right: followButton.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Label {
                    objectName: "siteName"
                    width: parent.width
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: row.name
                    color: "white"
                    font.pixelSize: 16
                    font.bold: true
                }
                Label {
                    width: parent.width
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: row.url
                    color: "#9E9E9E"
                    font.pixelSize: 13
                }
            }
            Button {
                id: followButton
                objectName: "followButton"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 110
                height: 35
                topInset: 0
                bottomInset: 0
                text: row.isOpened ? "back" : "go！"
                background: Rectangle {
                    radius: 6
                    color: row.isOpened ? "#2196F3" : "transparent"
                    border.width: row.isOpened ? 0 : 1
                    border.color: "#9E9E9E"
                    Behavior on color { ColorAnimation { duration: 300 } }
                    Behavior on border.width { NumberAnimation { duration: 300 } }
                }
                contentItem: Label {
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: followButton.text
                    color: "white"
                    font.pixelSize: 15
                }
                onClicked: resourcesState.tap(row.index)
            }
        }
    }
}
