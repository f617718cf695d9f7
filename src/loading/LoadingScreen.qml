import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Nimbrel

Page {
    id: page
    objectName: "loadingScreen"

    LoadingScreenState { id: state }

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 16

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: App.asset("assets/tovik.png")
            width: 120
            height: 120
            fillMode: Image.PreserveAspectFit
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "NimbrelVPN"
            font.family: "Pacifico"
            font.pixelSize: 40
            font.bold: true
        }
        LottieAnimation {
            objectName: state.loadFailed ? "failureAnimation" : "waitingAnimation"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 250
            height: 250
            source: App.asset(state.loadFailed ? "assets/load/ques.json" : "assets/load/loading_1.json")
        }
        Label {
            objectName: "waitingText"
            visible: !state.loadFailed
            anchors.horizontalCenter: parent.horizontalCenter
            text: "服务器线路配置中,请您等待..."
            font.pixelSize: 20
            font.italic: true
        }
        Label {
            objectName: "failureText"
            visible: state.loadFailed
            anchors.horizontalCenter: parent.horizontalCenter
            text: "无法连接服务器，请重试。"
            color: "red"
            font.pixelSize: 20
        }
        Button {
            objectName: "retryButton"
            visible: state.loadFailed
            anchors.horizontalCenter: parent.horizontalCenter
            text: "重试"
            Material.background: Material.Yellow
            onClicked: state.retry()
        }
        Button {
            objectName: "contactButton"
            visible: state.loadFailed
            anchors.horizontalCenter: parent.horizontalCenter
            text: "联系我们"
            Material.background: Material.Yellow
            onClicked: state.contactUs()
        }
    }
}
