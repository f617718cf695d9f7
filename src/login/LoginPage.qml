import QtQuick
import QtQuick.Controls

Page {
    objectName: "LoginPage"
    Label {
        anchors.centerIn: parent
        text: "LoginPage"
    }
}
