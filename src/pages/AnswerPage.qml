import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Nimbrel

// "/answer": the common questions and their answers.
Page {
    id: page
    objectName: "AnswerPage"

    // The numbering is part of each question; 3 comes twice. Answers begin with four spaces.
    readonly property var entries: [
        { question: "1. 为什么会出现实付金额比页面金额多一元左右？",
          answer: "    多的金额为第三方支付手续费费用，直冲第三方支付平台，约为会员费 5% - 10%" },
        { question: "2. 出现节点连接失败的情况？",
          answer: "    更换节点并使用，若全部失败则出现系统性故障，请联系管理员！" },
        { question: "3. 支付方式有哪些？",
          answer: "    平台付款支持 支付宝、微信、qq钱包，具体付款方式取决于第三方支付平台，因平台问题会经常出现某一支付方式失效问题，请更换另一方式进行付款" },
        { question: "3. 支持哪些平台？",
          answer: "    支持windows版本和Android，开通会员即为双版本会员" },
        { question: "4. 更换设备密码重置密码失效",
          answer: "    使用绑定绑定设备重置或联系管理员" },
        { question: "5. 使用电脑端加速器关机后，出现无法上网的问题？",
          answer: "    打开电脑 网络和Internet关闭代理选项即可" }
    ]

    header: ToolBar {
        // Flat: the raised look needs shader effects that software rendering lacks.
        Material.elevation: 0
        Material.background: Colors.yellow
        Material.foreground: Colors.gray
        Row {
            anchors.fill: parent
            ToolButton {
                objectName: "backButton"
                font.family: "Material Icons"
                font.pixelSize: 24
                text: "\ue5c4"
                onClicked: App.navigator.pop()
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "常见问题"
                font.pixelSize: 20
                font.bold: true
            }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: faq.implicitHeight + 32
        clip: true

        Column {
            id: faq
            objectName: "faqColumn"
            x: 16
            y: 16
            width: page.width - 32
            spacing: 10

            Repeater {
                model: page.entries
                Column {
                    width: faq.width
                    spacing: 6
                    Label {
                        objectName: "faqQuestion"
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: modelData.question
                        color: "red"
                        font.pixelSize: 17
                    }
                    Label {
                        objectName: "faqAnswer"
                        leftPadding: 12
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: modelData.answer
                        font.pixelSize: 15
                    }
                }
            }
        }
    }
}
