import QtQuick
import QtQuick.Controls.Material.impl

// A picture cut to a 100 × 100 circle with a soft dark shadow.
Item {
    id: root
    objectName: "circularImage"

    property url source
    readonly property real shadowBlur: 10
    readonly property color shadowColor: Qt.rgba(0, 0, 0, 0.45)

    width: 100
    height: 100

    RectangularGlow {
        anchors.fill: parent
        glowRadius: root.shadowBlur
        cornerRadius: width / 2 + glowRadius
        color: root.shadowColor
    }

    Canvas {
        id: canvas
        anchors.fill: parent

        Connections {
            target: root
            function onSourceChanged() { canvas.loadImage(root.source); }
        }
        Component.onCompleted: loadImage(root.source)
        onImageLoaded: requestPaint()

        onPaint: {
            const context = getContext("2d");
            context.reset();
            if (!isImageLoaded(root.source))
                return;
            context.beginPath();
            context.arc(width / 2, height / 2, Math.min(width, height) / 2, 0, 2 * Math.PI);
            context.clip();
            context.drawImage(root.source, 0, 0, width, height);
        }
    }
}
