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

    // Pages by route, as files next to this one (the route table is the navigator's). Each is
    // compiled on its first visit, so only the loading screen has to be ready for the first frame.
    property var routeComponents: ({})

    function routeComponent(route) {
        let component = routeComponents[route];
        if (!component) {
            component = Qt.createComponent(Qt.resolvedUrl(App.navigator.pageFile(route)));
            if (component.status === Component.Error)
                console.warn(component.errorString());
            routeComponents[route] = component;
        }
        return component;
    }

    // The first page comes from a Component too, so the StackView destroys it once replaced.
    Component { id: loadingPage; LoadingScreen {} }

    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        initialItem: loadingPage
    }

    // Set by the shell once the first frame is on screen. Until then page changes wait: a page
    // asked for early (a nearby server answers within milliseconds) would otherwise be built on
    // the GUI thread before the loading screen is ever drawn.
    property bool firstFrameShown: false
    property var waitingSteps: []

    onFirstFrameShownChanged: waitingStepsTimer.start()

    // Steps are taken from the event loop, after the frame that set the flag has been handled.
    Timer {
        id: waitingStepsTimer
        interval: 0
        onTriggered: root.takeWaitingSteps()
    }

    function takeWaitingSteps() {
        while (waitingSteps.length > 0) {
            const step = waitingSteps.shift();
            navigate(step.op, step.route);
        }
    }

    function navigate(op, route) {
        switch (op) {
        case Navigator.Push:
            stack.push(routeComponent(route));
            break;
        case Navigator.Replace:
            stack.replace(stack.currentItem, routeComponent(route));
            break;
        case Navigator.PopAndPush:
            // Pop the current page, push the route: the stack keeps what was below.
            stack.replace(stack.currentItem, routeComponent(route));
            break;
        case Navigator.ResetTo:
            // A null target replaces every page in the stack.
            stack.replace(null, routeComponent(route));
            break;
        case Navigator.Pop:
            stack.pop();
            break;
        }
    }

    Connections {
        target: App.navigator
        function onNavigationRequested(op, route) {
            // Steps keep their order: a step asked for while others wait goes behind them.
            if (root.firstFrameShown && root.waitingSteps.length === 0)
                root.navigate(op, route);
            else
                root.waitingSteps.push({ "op": op, "route": route });
        }
    }

    // The dialog host is built the first time there is a dialog to show, so the first frame does
    // not wait for it (nor for the fonts only it uses). Once built it stays. The toast overlay is
    // needed at once: server discovery shows a toast while the loading screen is built.
    Loader {
        id: dialogHost
        anchors.fill: parent
        z: 900
        active: false
        sourceComponent: DialogHost {}
    }
    Connections {
        target: App.dialogs
        enabled: !dialogHost.active
        function onChanged() { dialogHost.active = App.dialogs.visible; }
    }

    ToastOverlay { anchors.fill: parent }
}
