import QtQuick
import QtQuick.Controls

Page {
    objectName: "AnswerPage"
    Label {
        anchors.centerIn: parent
        text: "AnswerPage"
    }
}
