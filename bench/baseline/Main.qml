import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The toolkit's floor: what any Material window of the client's size costs.
ApplicationWindow {
    width: 500
    height: 820
    visible: true
    title: "baseline"

    Material.theme: Material.Light
    Material.primary: Material.Yellow
    Material.accent: Material.Yellow

    Page {
        anchors.fill: parent

        Column {
            anchors.centerIn: parent
            spacing: 16

            Label {
                text: "Baseline"
            }
            Button {
                text: "Press"
            }
        }
    }
}
