import QtQuick
import QtQuick.Controls

Page {
    objectName: "PaymentPage"
    Label {
        anchors.centerIn: parent
        text: "PaymentPage"
    }
}
