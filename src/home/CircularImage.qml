import QtQuick
import Nimbrel

// A picture cut to a 100 × 100 circle with a soft dark shadow.
Item {
    id: root
    objectName: "circularImage"

    property url source
    readonly property real shadowBlur: 10
    readonly property color shadowColor: Qt.rgba(0, 0, 0, 0.45)

    width: 100
    height: 100

    PaintedGlow {
        anchors.fill: parent
        glowRadius: root.shadowBlur
        cornerRadius: width / 2 + glowRadius
        color: root.shadowColor
    }

    CircularPicture {
        objectName: "circularPicture"
        anchors.fill: parent
        source: root.source
    }
}
