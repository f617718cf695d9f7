import QtQuick
import QtQuick.Controls

Page {
    objectName: "ServerListPage"
    Label {
        anchors.centerIn: parent
        text: "ServerListPage"
    }
}
