import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Nimbrel

// The main screen: one scrollable column on a background coloured by the connection state,
// in front of the side menu.
Page {
    id: page
    objectName: "HomePage"

    HomePageState {
        id: homeState
    }
    Component.onCompleted: homeState.initialize()

    Component {
        id: menuComponent
        MenuScreen {}
    }

    ZoomDrawer {
        id: drawer
        objectName: "zoomDrawer"
        anchors.fill: parent
        menu: menuComponent

        Rectangle {
            objectName: "homeBackground"
            anchors.fill: parent
            color: homeState.isOn ? Colors.yellow : Colors.gray

            Flickable {
                objectName: "homeScroll"
                anchors.fill: parent
                contentWidth: width
                contentHeight: column.height
                boundsBehavior: Flickable.StopAtBounds
                ScrollIndicator.vertical: ScrollIndicator {}

                Column {
                    id: column
                    width: parent.width
                    spacing: 12

                    Item {
                        objectName: "blankStrip"
                        width: parent.width
                        height: 16
                    }

                    LogoBar {
                        width: parent.width
                        isOn: homeState.isOn
                        drawer: drawer
                    }

                    RecentConnection {
                        width: parent.width
                        isOn: homeState.isOn
                    }

                    UserTime { x: 20; width: parent.width - 40; isOn: homeState.isOn }

                    Item {
                        objectName: "mapArea"
                        width: parent.width
                        height: map.height

                        TintedImage {
                            id: map
                            objectName: "mapImage"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: implicitWidth
                            height: implicitHeight
                            density: 3
                            source: App.asset("assets/map.png")
                            tint: homeState.isOn ? "#15000000" : Colors.darkSurface
                        }

                        PowerButton {
                            anchors.centerIn: map
                            homeState: homeState
                        }
                    }

                    SelectLocation {
                        x: 20
                        width: parent.width - 40
                        visible: !homeState.isOn
                    }

                    ConnectionStats {
                        x: 20
                        width: parent.width - 40
                        visible: homeState.isOn
                    }

                    Item {
                        width: parent.width
                        height: 24
                    }
                }
            }
        }
    }
}
