import QtQuick
import QtQuick.Controls

Page {
    objectName: "HomePage"
    Label {
        anchors.centerIn: parent
        text: "HomePage"
    }
}
