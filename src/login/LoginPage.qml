import QtQuick
import QtQuick.Controls
import Nimbrel

// "/login": the whole page is the login card, configured by LoginPageLogic.
Page {
    objectName: "LoginPage"

    LoginPageLogic { id: logic }

    LoginCard {
        anchors.fill: parent
        card: logic.card
    }
}
