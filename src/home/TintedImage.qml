import QtQuick

// A picture drawn in one colour: every pixel takes the tint, keeping the picture's own alpha.
// Its natural size is the picture's pixel size divided by the density it was drawn for.
Canvas {
    id: canvas

    property url source
    property color tint: "transparent"
    property real density: 1

    implicitWidth: probe.sourceSize.width / density
    implicitHeight: probe.sourceSize.height / density

    Image {
        id: probe
        visible: false
        source: canvas.source
    }

    Component.onCompleted: loadImage(source)
    onSourceChanged: loadImage(source)
    onImageLoaded: requestPaint()
    onTintChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const context = getContext("2d");
        context.reset();
        if (!isImageLoaded(source))
            return;
        context.drawImage(source, 0, 0, width, height);
        context.globalCompositeOperation = "source-in";
        context.fillStyle = tint;
        context.fillRect(0, 0, width, height);
    }
}
