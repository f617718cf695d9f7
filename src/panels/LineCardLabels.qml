import QtQuick
import QtQuick.Controls

// The label line of a recommended line's card: name and region give way (elided), the user count
// always shows.
Row {
    id: labelRow

    required property string name
    required property string region
    required property string userCountText
    required property color labelColor
    required property color userCountColor

    readonly property real room: Math.max(0, width - userCount.implicitWidth)

    Label {
        id: nameLabel
        objectName: "cardName"
        width: Math.min(implicitWidth, Math.max(labelRow.room - regionLabel.implicitWidth, labelRow.room / 2))
        elide: Text.ElideRight
        textFormat: Text.PlainText
        text: labelRow.name + "-"
        color: labelRow.labelColor
    }
    Label {
        id: regionLabel
        objectName: "cardRegion"
        width: Math.min(implicitWidth, labelRow.room - nameLabel.width)
        elide: Text.ElideRight
        textFormat: Text.PlainText
        text: labelRow.region
        color: labelRow.labelColor
        font.bold: true
    }
    Label {
        id: userCount
        objectName: "cardUserCount"
        textFormat: Text.PlainText
        text: labelRow.userCountText
        color: labelRow.userCountColor
        font.bold: true
    }
}
