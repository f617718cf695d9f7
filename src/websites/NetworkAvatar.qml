import QtQuick
import QtQuick.Controls

// A picture from the network clipped to a circle; a grey disc with a globe while it is missing
// or cannot be loaded.
Item {
    id: root

    property url source
    readonly property bool loaded: canvas.loaded

    Canvas {
        id: canvas
        anchors.fill: parent
        property bool loaded: false

        onImageLoaded: {
            loaded = isImageLoaded(root.source);
            requestPaint();
        }
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            ctx.beginPath();
            ctx.arc(width / 2, height / 2, Math.min(width, height) / 2, 0, 2 * Math.PI);
            ctx.closePath();
            ctx.clip();
            if (loaded) {
                ctx.drawImage(root.source, 0, 0, width, height);
            } else {
                ctx.fillStyle = "#5C5C5C";
                ctx.fillRect(0, 0, width, height);
            }
        }
    }
    onSourceChanged: {
        canvas.loaded = false;
        if (source.toString().length > 0) {
            canvas.loadImage(source);
            // A picture the canvas already holds (the same row after a search, the page opened
            // again) sends no imageLoaded: it is ready now.
            canvas.loaded = canvas.isImageLoaded(source);
        }
        canvas.requestPaint();
    }
    Component.onCompleted: sourceChanged()

    Label {
        objectName: "avatarPlaceholder"
        anchors.centerIn: parent
        visible: !root.loaded
        font.family: "Material Icons"
        font.pixelSize: root.width / 2
        color: "#BDBDBD"
        text: "\ue894"
    }
}
