import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// One field of the login card: a leading icon, the text field and its error line.
Column {
    id: root

    property string icon
    property string hint
    property string text
    property string error
    property bool secret: false
    property bool emailInput: false

    signal edited(string value)
    signal accepted

    spacing: 2

    Row {
        width: parent.width
        spacing: 10

        Label {
            anchors.verticalCenter: parent.verticalCenter
            font.family: "Material Icons"
            font.pixelSize: 24
            color: root.error.length > 0 ? "#D32F2F" : "#757575"
            text: root.icon
        }
        TextField {
            objectName: root.objectName + "Input"
            width: parent.width - 34
            placeholderText: root.hint
            text: root.text
            echoMode: root.secret ? TextInput.Password : TextInput.Normal
            inputMethodHints: root.emailInput ? (Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase)
                                              : Qt.ImhNone
            Material.accent: root.error.length > 0 ? "#D32F2F" : "#F9A825"
            onTextEdited: root.edited(text)
            onAccepted: root.accepted()
        }
    }
    Label {
        objectName: root.objectName + "Error"
        visible: root.error.length > 0
        leftPadding: 34
        textFormat: Text.PlainText
        text: root.error
        color: "#D32F2F"
        font.pixelSize: 12
    }
}
