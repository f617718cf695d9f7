import QtQuick
import QtQuick.Templates as T

// Material's press feedback for a tile or card, from plain items: no private Qt module and no
// shader, so the software scene graph draws it too. A faint fill of `color` while `active`, and on
// a press a wave of the same colour that grows from the press point until it covers the shape,
// then fades after the release. The wave is a rounded rectangle on its way from a disc at the press
// point to the item itself, with the shape's corner radius all the way: a blend of two shapes that
// fit the rounded item fits it too, so it never leaves the shape and needs no mask.
Item {
    id: feedback

    property bool pressed: false
    // The control whose press point starts the wave.
    property T.AbstractButton anchor
    // Hovered or down.
    property bool active: false
    property color color: "transparent"
    // The corners of the shape the feedback fills.
    property real clipRadius: 0

    Rectangle {
        anchors.fill: parent
        radius: feedback.clipRadius
        color: feedback.color
        opacity: feedback.active ? 1 : 0
        visible: opacity > 0

        Behavior on opacity {
            NumberAnimation {
                duration: 120
            }
        }
    }

    Rectangle {
        id: wave
        objectName: "pressFeedbackWave"

        // Where the press was, in the feedback's coordinates.
        property point origin
        // 0: the disc at the origin; 1: the whole item.
        property real spread: 0
        // The disc as wide as the shape's corners are round, moved inside the shape where the press
        // was near its edge.
        readonly property real startSize: Math.min(2 * feedback.clipRadius, feedback.width, feedback.height)
        readonly property real startX: Math.max(0, Math.min(feedback.width - startSize, origin.x - startSize / 2))
        readonly property real startY: Math.max(0, Math.min(feedback.height - startSize, origin.y - startSize / 2))

        x: startX * (1 - spread)
        y: startY * (1 - spread)
        width: startSize + (feedback.width - startSize) * spread
        height: startSize + (feedback.height - startSize) * spread
        radius: Math.min(feedback.clipRadius, Math.min(width, height) / 2)
        color: feedback.color
        opacity: 0
        visible: opacity > 0
    }

    NumberAnimation {
        id: grow
        target: wave
        property: "spread"
        from: 0
        to: 1
        duration: 300
        easing.type: Easing.OutCubic
    }

    NumberAnimation {
        id: fade
        target: wave
        property: "opacity"
        to: 0
        duration: 333
    }

    onPressedChanged: {
        if (!pressed) {
            // The wave keeps growing while it fades, as after a quick tap.
            fade.restart();
            return;
        }
        fade.stop();
        wave.origin = anchor ? mapFromItem(anchor, anchor.pressX, anchor.pressY)
                             : Qt.point(width / 2, height / 2);
        wave.opacity = 1;
        grow.restart();
    }
}
