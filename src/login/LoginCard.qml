import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Nimbrel

// The login card: log-in, sign-up, confirmation-code and recover forms over a yellow backdrop.
// Everything it decides lives in LoginCardState; this file lays it out.
Item {
    id: root
    objectName: "loginCard"

    required property LoginCardState card
    readonly property var messages: card.messages

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Colors.yellow }
            GradientStop { position: 1.0; color: "#F9A825" }
        }
    }

    Column {
        id: content
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -30
        width: Math.min(parent.width - 48, 380)
        spacing: 24
        transformOrigin: Item.Center

        Label {
            objectName: "loginTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: root.card.title
            color: Colors.gray
            font.pixelSize: 36
            font.bold: true
        }

        Pane {
            id: cardPane
            width: parent.width
            padding: 24
            background: Item {
                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: 4
                    anchors.bottomMargin: -4
                    radius: 16
                    color: "#33000000"
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: "white"
                }
            }

            Column {
                width: parent.width
                spacing: 14

                // Recover form heading and description; code form intro.
                Label {
                    visible: root.card.form === LoginCardState.Recover
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.messages.recoverPasswordIntro
                    font.pixelSize: 20
                    font.bold: true
                }
                Label {
                    visible: root.card.form === LoginCardState.Recover
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: root.messages.recoverPasswordDescription
                    color: "#757575"
                }
                Label {
                    visible: root.card.form === LoginCardState.ConfirmSignup
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: root.messages.confirmSignupIntro
                    color: "#616161"
                }

                LoginField {
                    objectName: "userField"
                    visible: root.card.form !== LoginCardState.ConfirmSignup
                    width: parent.width
                    icon: "\ue0be"
                    hint: root.messages.userHint
                    text: root.card.name
                    error: root.card.nameError
                    emailInput: true
                    enabled: !root.card.busy
                    onEdited: value => root.card.name = value
                    onAccepted: root.card.submit()
                }
                LoginField {
                    objectName: "passwordField"
                    visible: root.card.form === LoginCardState.Login || root.card.form === LoginCardState.Signup
                    width: parent.width
                    icon: "\ue897"
                    hint: root.messages.passwordHint
                    text: root.card.password
                    error: root.card.passwordError
                    secret: true
                    enabled: !root.card.busy
                    onEdited: value => root.card.password = value
                    onAccepted: root.card.submit()
                }
                LoginField {
                    objectName: "confirmPasswordField"
                    visible: root.card.form === LoginCardState.Signup
                    width: parent.width
                    icon: "\ue897"
                    hint: root.messages.confirmPasswordHint
                    text: root.card.confirmPassword
                    error: root.card.confirmPasswordError
                    secret: true
                    enabled: !root.card.busy
                    onEdited: value => root.card.confirmPassword = value
                    onAccepted: root.card.submit()
                }
                LoginField {
                    objectName: "codeField"
                    visible: root.card.form === LoginCardState.ConfirmSignup
                    width: parent.width
                    icon: "\ue0da"
                    hint: root.messages.confirmationCodeHint
                    text: root.card.code
                    error: root.card.codeError
                    enabled: !root.card.busy
                    onEdited: value => root.card.code = value
                    onAccepted: root.card.submit()
                }

                Button {
                    objectName: "forgotPasswordButton"
                    visible: root.card.form === LoginCardState.Login
                    anchors.horizontalCenter: parent.horizontalCenter
                    flat: true
                    enabled: root.card.linksEnabled
                    text: root.messages.forgotPasswordButton
                    onClicked: root.card.showRecoverForm()
                }

                Button {
                    id: submitButton
                    objectName: "submitButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 160
                    height: 48
                    enabled: !root.card.busy
                    background: Rectangle {
                        radius: height / 2
                        color: Colors.yellow
                    }
                    text: root.card.form === LoginCardState.Login ? root.messages.loginButton
                        : root.card.form === LoginCardState.Signup ? root.messages.signupButton
                        : root.card.form === LoginCardState.Recover ? root.messages.recoverPasswordButton
                        : root.messages.confirmSignupButton
                    contentItem: Item {
                        Label {
                            anchors.centerIn: parent
                            visible: !root.card.busy
                            text: submitButton.text
                            color: Colors.gray
                            font.pixelSize: 16
                            font.bold: true
                        }
                        BusyIndicator {
                            objectName: "submitBusy"
                            anchors.centerIn: parent
                            width: 32
                            height: 32
                            running: root.card.busy
                            visible: running
                            Material.accent: Colors.gray
                        }
                    }
                    onClicked: root.card.submit()
                }

                Button {
                    objectName: "resendCodeButton"
                    visible: root.card.form === LoginCardState.ConfirmSignup
                    anchors.horizontalCenter: parent.horizontalCenter
                    flat: true
                    enabled: root.card.linksEnabled
                    text: root.messages.resendCodeButton
                    onClicked: root.card.resendCode()
                }
                Button {
                    objectName: "switchAuthButton"
                    visible: root.card.form === LoginCardState.Login || root.card.form === LoginCardState.Signup
                    anchors.horizontalCenter: parent.horizontalCenter
                    flat: true
                    enabled: root.card.linksEnabled
                    text: root.card.form === LoginCardState.Login ? root.messages.signupButton
                                                                  : root.messages.loginButton
                    onClicked: root.card.switchAuthMode()
                }
                Button {
                    objectName: "backButton"
                    visible: root.card.form === LoginCardState.Recover
                             || root.card.form === LoginCardState.ConfirmSignup
                    anchors.horizontalCenter: parent.horizontalCenter
                    flat: true
                    enabled: root.card.linksEnabled
                    text: root.messages.goBackButton
                    onClicked: root.card.goBack()
                }
            }
        }
    }

    // The exit after a successful submit: the card shrinks and fades, then the page moves on.
    SequentialAnimation {
        running: root.card.exiting
        ParallelAnimation {
            NumberAnimation { target: content; property: "scale"; to: 0.6; duration: 450; easing.type: Easing.InBack }
            NumberAnimation { target: content; property: "opacity"; to: 0; duration: 450 }
        }
        ScriptAction { script: root.card.exitAnimationFinished() }
    }

    // Error and success notices, sliding in at the top.
    Rectangle {
        id: notice
        objectName: "loginNotice"
        visible: root.card.noticeVisible
        anchors.horizontalCenter: parent.horizontalCenter
        y: 16
        width: parent.width - 32
        height: noticeColumn.implicitHeight + 24
        radius: 8
        color: root.card.noticeKind === LoginCardState.Error ? "#D32F2F" : "#388E3C"

        Row {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 12

            Label {
                anchors.verticalCenter: parent.verticalCenter
                font.family: "Material Icons"
                font.pixelSize: 28
                color: "white"
                text: root.card.noticeKind === LoginCardState.Error ? "\ue000" : "\ue86c"
            }
            Column {
                id: noticeColumn
                width: parent.width - 40
                spacing: 4
                Label {
                    objectName: "noticeTitle"
                    textFormat: Text.PlainText
                    text: root.card.noticeTitle
                    color: "white"
                    font.bold: true
                    font.pixelSize: 16
                }
                Label {
                    objectName: "noticeText"
                    width: parent.width
                    textFormat: Text.PlainText
                    text: root.card.noticeText
                    color: "white"
                    wrapMode: Text.Wrap
                }
            }
        }
        TapHandler { onTapped: root.card.dismissNotice() }
    }
}
