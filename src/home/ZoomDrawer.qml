import QtQuick
import Nimbrel

// A zoom drawer: the menu lies behind the page; opening moves and shrinks the page aside to
// reveal it. The menu is a Component so the side menu can be swapped in with one line; its
// closeRequested signal, if it has one, closes the drawer.
Item {
    id: drawer

    property Component menu
    // The page shown in front of the menu.
    default property alias content: front.data
    // Where the drawer is heading; progress follows it over 500 ms.
    property bool isOpen: false
    property real progress: isOpen ? 1 : 0
    readonly property real slideWidth: width * 0.62
    readonly property real openScale: 0.8

    function open() { isOpen = true; }
    function close() { isOpen = false; }
    function toggle() { isOpen = !isOpen; }

    Behavior on progress {
        NumberAnimation {
            duration: 500
            easing.type: Easing.OutCubic
        }
    }

    Loader {
        id: menuLoader
        objectName: "drawerMenu"
        anchors.fill: parent
        // Hidden while fully covered, so its texts do not count as shown.
        visible: drawer.progress > 0
        sourceComponent: drawer.menu
    }

    // A menu that has a closeRequested signal closes the drawer with it.
    Connections {
        target: menuLoader.item
        ignoreUnknownSignals: true
        function onCloseRequested() { drawer.close(); }
    }

    Item {
        id: page
        objectName: "drawerPage"
        width: drawer.width
        height: drawer.height
        x: drawer.progress * drawer.slideWidth
        scale: 1 - drawer.progress * (1 - drawer.openScale)
        transformOrigin: Item.Left

        PaintedGlow {
            anchors.fill: parent
            visible: drawer.progress > 0
            glowRadius: 16
            spread: 0.1
            cornerRadius: glowRadius
            color: "#55000000"
        }

        Item {
            id: front
            anchors.fill: parent
        }

        // While open, a tap on the page aside closes the drawer.
        MouseArea {
            anchors.fill: parent
            enabled: drawer.isOpen
            visible: enabled
            onClicked: drawer.close()
        }
    }
}
