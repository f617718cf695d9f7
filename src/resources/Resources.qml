import QtQuick
import QtQuick.Controls

Page {
    objectName: "Resources"
    Label {
        anchors.centerIn: parent
        text: "Resources"
    }
}
