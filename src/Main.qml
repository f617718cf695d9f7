import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Nimbrel

ApplicationWindow {
    id: root
    objectName: "mainWindow"
    width: 500
    height: 820
    visible: false
    title: "Nimbrel加速器"

    Material.theme: Material.Light
    Material.primary: Material.Yellow
    Material.accent: Material.Yellow

    readonly property var routeTable: ({
        "/home": homeRoute,
        "/login": loginRoute,
        "/serverList": serverListRoute,
        "/pay": payRoute,
        "/resources": resourcesRoute,
        "/answer": answerRoute
    })

    // The first page comes from a Component too, so the StackView destroys it once replaced.
    Component { id: loadingPage; LoadingScreen {} }
    Component { id: homeRoute; HomePage {} }
    Component { id: loginRoute; LoginPage {} }
    Component { id: serverListRoute; ServerListPage {} }
    Component { id: payRoute; PaymentPage {} }
    Component { id: resourcesRoute; Resources {} }
    Component { id: answerRoute; AnswerPage {} }

    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        initialItem: loadingPage
    }

    Connections {
        target: App.navigator
        function onNavigationRequested(op, route) {
            switch (op) {
            case "push":
                stack.push(root.routeTable[route]);
                break;
            case "replace":
                stack.replace(stack.currentItem, root.routeTable[route]);
                break;
            case "popAndPush":
                // Pop the current page, push the route: the stack keeps what was below.
                stack.replace(stack.currentItem, root.routeTable[route]);
                break;
            case "pop":
                stack.pop();
                break;
            }
        }
    }

    DialogHost { anchors.fill: parent }
    ToastOverlay { anchors.fill: parent }
}
