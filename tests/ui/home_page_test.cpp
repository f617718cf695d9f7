// test-needs: port10809
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "shell/app_services.h"
#include "shell/constants.h"
#include "shell/navigator.h"
#include "shell/toast.h"
#include "support/test_main.h"
#include "support/toast_recorder.h"
#include "support/ui_harness.h"
#include "ui/home_ui_environment.h"
#include "unit/port10809_lock.h"

#include <QColor>
#include <QTest>

namespace {
// Reads a colour-valued property, "color" by default. A null item gives an invalid QColor, so a
// missing object name fails the comparison instead of crashing.
QColor colorOf(QQuickItem* item, const char* property = "color") {
    return item ? item->property(property).value<QColor>() : QColor();
}

// Keeps the alpha byte of a packed 0xAARRGGBB value; for example, 0x15000000 is black with alpha
// 0x15, which QColor(QRgb) would make opaque.
QColor argb(QRgb value) {
    return QColor::fromRgba(value);
}

// True only if the item and every ancestor are visible with opacity above zero; a visible label
// inside a parent at opacity 0 counts as hidden. For null the loop is skipped and the result is
// false.
bool shown(QQuickItem* item) {
    for (QQuickItem* it = item; it; it = it->parentItem()) {
        if (!it->isVisible() || it->opacity() <= 0)
            return false;
    }
    return item != nullptr;
}

// The looks of the page that change with the connection state.
struct HomeLook {
    QColor background;
    // Read from mapImage's "tint" property, not "color".
    QColor mapTint;
    QColor title;
    QColor moreBackground;
    QColor powerFace;
    QColor powerSurround;
};

// Each field comes from one named item; any missing item leaves its field as an invalid QColor.
HomeLook lookOf(const UiHarness& ui) {
    return {colorOf(ui.find("homeBackground")), colorOf(ui.find("mapImage"), "tint"),
            colorOf(ui.find("logoTitle")),      colorOf(ui.find("moreBackground")),
            colorOf(ui.find("powerFace")),      colorOf(ui.find("powerSurround"))};
}

// One card of the recommended-lines panel as drawn.
struct CardLook {
    QColor card;
    // -1 when the card itself is not found, so that case can't pass as a flat card.
    int elevation;
    QColor label;
    QColor userCount;
    QString mark;
    QColor markColor;
    // Uses shown(), so an icon hidden through a parent or by opacity counts as absent.
    bool connectedIcon;
};

// Cards are found by "lineCard<index>". In these tests, index n shows line id n+1: selecting id 2
// highlights lineCard1, and tapping lineCard2 selects id 3. A missing card or mark gives an empty
// mark text.
CardLook cardLook(const UiHarness& ui, int index) {
    QQuickItem* card = ui.find(QStringLiteral("lineCard%1").arg(index));
    return {colorOf(ui.findIn(card, "cardBackground")),
            card ? card->property("elevation").toInt() : -1,
            colorOf(ui.findIn(card, "cardRegion")),
            colorOf(ui.findIn(card, "cardUserCount")),
            ui.findIn(card, "cardMark") ? ui.findIn(card, "cardMark")->property("text").toString()
                                        : QString(),
            colorOf(ui.findIn(card, "cardMark")),
            shown(ui.findIn(card, "connectedIcon"))};
}
} // namespace

// Checks the home page's disconnected and connected looks, how connecting and disconnecting change
// them, and how the line cards, line list, refresh and drawer react. The port lock is declared
// before the environment, so it is taken before the environment is built and released after it is
// destroyed.
class HomePageTest : public QObject {
    Q_OBJECT

private:
    // The power button looks at port 10809.
    Port10809Lock m_portLock;
    // Set up once for the test case and reset before each test, so the selected line and recorded
    // calls start fresh.
    HomeUiEnvironment m_env;

private slots:
    // A failed setup fails the whole test case at once.
    void initTestCase() { QVERIFY(m_env.setUp()); }

    void init() { QVERIFY(m_env.reset()); }

    // With line id 2 selected, lineCard1 is the highlighted card and lineCard0 is one of the
    // others.
    void disconnectedLook() {
        PreferenceStore::write(preference_key::selectedLineId, "2");
        auto ui = m_env.openHome();
        QVERIFY(ui);
        const HomeLook look = lookOf(*ui);
        QCOMPARE(look.background, kGrayColor());
        QCOMPARE(look.mapTint, kDarkSurfaceColor());
        QCOMPARE(look.title, argb(0xFFFFFFFF));
        QCOMPARE(look.moreBackground, kDarkSurfaceColor());
        QCOMPARE(look.powerFace, argb(0xFF9E9E9E));
        QCOMPARE(look.powerSurround, argb(0xFF606060));

        QVERIFY(ui->findText("NimbrelVPN"));
        QVERIFY(ui->findText("更多"));
        QVERIFY(ui->findText("优质线路"));
        QVERIFY(ui->findText("选择加速节点"));
        QVERIFY(!ui->findText("其他加速节点"));
        QVERIFY(shown(ui->find("selectLocation")));
        QVERIFY(!shown(ui->find("connectionStats")));
        QCOMPARE(colorOf(ui->find("selectLocationFace")), argb(0xFFFDD835));
        // The subscription panel's place: the placeholder slot, or the panel once it is plugged in.
        QQuickItem* timePanel = ui->find("userTimeSlot") ? ui->find("userTimeSlot") : ui->find("userTime");
        QVERIFY(timePanel && timePanel->height() > 0);
        // The map is shown at a third of its pixel size.
        QCOMPARE(ui->find("mapImage")->size(), QSizeF(400, 220));

        // The selected and the other cards while disconnected.
        const CardLook selected = cardLook(*ui, 1);
        QCOMPARE(selected.card, argb(0xFF9E9E9E));
        QCOMPARE(selected.elevation, 0);
        QCOMPARE(selected.label, argb(0xFFFFFFFF));
        QCOMPARE(selected.userCount, argb(0xFFFFEB3B));
        QCOMPARE(selected.mark, QString("连接"));
        QCOMPARE(selected.markColor, argb(0xFFF9A825));
        QVERIFY(!selected.connectedIcon);
        const CardLook other = cardLook(*ui, 0);
        QCOMPARE(other.card, kDarkSurfaceColor());
        QCOMPARE(other.elevation, 0);
        QCOMPARE(other.label, argb(0xFFFFFFFF));
        QCOMPARE(other.userCount, argb(0xFFFFEB3B));
        QCOMPARE(other.mark, QString("连接"));

        // The out-of-order line says so; the others do not.
        QVERIFY(shown(ui->findIn(ui->find("lineCard1"), "cardAbnormal")));
        QVERIFY(!shown(ui->findIn(ui->find("lineCard0"), "cardAbnormal")));
        // The user count is formatted with the surrounding spaces and brackets exactly as
        // compared.
        QCOMPARE(ui->findIn(ui->find("lineCard0"), "cardUserCount")->property("text").toString(),
                 QString(" [ 12人 ]"));
        QCOMPARE(colorOf(ui->find("recentHeading")), argb(0xFFBDBDBD));
        ui->screenshot("home-disconnected");
    }

    void connectedLookAndBack() {
        PreferenceStore::write(preference_key::selectedLineId, "2");
        auto ui = m_env.openHome();
        QVERIFY(ui);
        const qsizetype asked = m_env.server().requestsTo(HomeUiEnvironment::credentialsPath("2")).size();
        QVERIFY(HomeUiEnvironment::connect(*ui));
        QCOMPARE(m_env.server().requestsTo(HomeUiEnvironment::credentialsPath("2")).size(), asked + 1);
        QCOMPARE(m_env.proxy().calls, QStringList{"set 127.0.0.1:10809"});

        // All six looks switch together on connecting; the selected card gains elevation 3 and the
        // connected icon, while the other cards stay flat.
        const HomeLook look = lookOf(*ui);
        QCOMPARE(look.background, kYellowColor());
        QCOMPARE(look.mapTint, argb(0x15000000));
        QCOMPARE(look.title, kGrayColor());
        QCOMPARE(look.moreBackground, argb(0x66000000));
        QCOMPARE(look.powerFace, kGrayColor());
        QCOMPARE(look.powerSurround, argb(0x20000000));
        QVERIFY(ui->findText("其他加速节点"));
        QVERIFY(!ui->findText("选择加速节点"));
        QVERIFY(!shown(ui->find("selectLocation")));
        QCOMPARE(colorOf(ui->find("connectionStats"), "contentColor"), kGrayColor());
        QCOMPARE(colorOf(ui->find("recentHeading")), kGrayColor());

        const CardLook selected = cardLook(*ui, 1);
        QCOMPARE(selected.card, argb(0xFFFFFFFF));
        QCOMPARE(selected.elevation, 3);
        QCOMPARE(selected.label, argb(0xFF000000));
        QCOMPARE(selected.userCount, argb(0xFF4CAF50));
        QCOMPARE(selected.mark, QString("已连接"));
        QCOMPARE(selected.markColor, argb(0xFF1ABB1D));
        QVERIFY(selected.connectedIcon);
        const CardLook other = cardLook(*ui, 2);
        QCOMPARE(other.card, argb(0x15000000));
        QCOMPARE(other.elevation, 0);
        QCOMPARE(other.label, kGrayColor());
        QCOMPARE(other.userCount, kGrayColor());
        QCOMPARE(other.mark, QString("连接"));
        QCOMPARE(other.markColor, argb(0xFF000000));
        QVERIFY(!other.connectedIcon);
        ui->screenshot("home-connected");

        // A second press disconnects at once.
        ToastRecorder toasts;
        // The disconnect happens at once: isOn is false right after the click, and a "clear" is
        // appended to the proxy calls with no waiting.
        UiHarness::click(ui->find("powerButton"));
        QVERIFY(!HomeUiEnvironment::homeState(*ui)->isOn());
        QCOMPARE(toasts.shown(), QStringList{"info:关闭中..."});
        QCOMPARE(m_env.proxy().calls, QStringList({"set 127.0.0.1:10809", "clear"}));
        QCOMPARE(lookOf(*ui).background, kGrayColor());
        QVERIFY(shown(ui->find("selectLocation")));
        QCOMPARE(cardLook(*ui, 1).mark, QString("连接"));
    }

    // The core ends on its own rather than through the power button. The wait before ToastRecorder
    // lets the loading toast from connecting go, so the recorder sees only the error toast. The
    // state change that follows is asynchronous, hence QTRY.
    void aCoreEndingOnItsOwnShowsTheDisconnectedLook() {
        PreferenceStore::write(preference_key::selectedLineId, "2");
        auto ui = m_env.openHome();
        QVERIFY(ui);
        QVERIFY(HomeUiEnvironment::connect(*ui));
        QTRY_VERIFY(!AppServices::toast().isVisible() || AppServices::toast().kind() != Toast::Kind::Loading);
        ToastRecorder toasts;
        m_env.endCore();

        QTRY_VERIFY(!HomeUiEnvironment::homeState(*ui)->isOn());
        QCOMPARE(toasts.shown(), QStringList{"error:加速服务已停止，连接已断开"});
        QVERIFY(ui->findText("加速服务已停止，连接已断开"));
        // The proxy is cleared as it is on a manual disconnect.
        QCOMPARE(m_env.proxy().calls, QStringList({"set 127.0.0.1:10809", "clear"}));
        QTRY_COMPARE(lookOf(*ui).background, kGrayColor());
        QVERIFY(shown(ui->find("selectLocation")));
        QCOMPARE(cardLook(*ui, 1).mark, QString("连接"));
        ui->screenshot("home-core-ended");
    }

    // Both bottom tiles lead to the same page: selectLocation while disconnected, connectionStats
    // once connected (selectLocation is hidden then). Each pushes /serverList onto /home.
    void bottomTilesOpenTheLineList() {
        PreferenceStore::write(preference_key::selectedLineId, "1");
        auto ui = m_env.openHome();
        QVERIFY(ui);
        UiHarness::click(ui->find("selectLocation"));
        QVERIFY(ui->waitForPage("ServerListPage"));
        QCOMPARE(AppServices::navigator().stack(), QStringList({"/home", "/serverList"}));
        UiHarness::click(ui->find("backButton"));
        QVERIFY(ui->waitForPage("HomePage"));

        QVERIFY(HomeUiEnvironment::connect(*ui));
        UiHarness::click(ui->find("connectionStats"));
        QVERIFY(ui->waitForPage("ServerListPage"));
        QCOMPARE(AppServices::navigator().stack(), QStringList({"/home", "/serverList"}));
    }

    // Choosing a row while connected is refused with an error toast; the page stays and the stored
    // line stays "1".
    void lineListRefusesWhileConnected() {
        PreferenceStore::write(preference_key::selectedLineId, "1");
        auto ui = m_env.openHome();
        QVERIFY(ui);
        QVERIFY(HomeUiEnvironment::connect(*ui));
        UiHarness::click(ui->find("connectionStats"));
        QVERIFY(ui->waitForPage("ServerListPage"));
        QTRY_VERIFY(ui->findIn(ui->currentPage(), "serverRow2"));

        ToastRecorder toasts;
        UiHarness::click(ui->findIn(ui->findIn(ui->currentPage(), "serverRow2"), "chooseButton"));
        QCOMPARE(toasts.shown(), QStringList{"error:当前正在加速中，请先关闭加速！"});
        QCOMPARE(ui->currentPage()->objectName(), QString("ServerListPage"));
        QCOMPARE(PreferenceStore::read(preference_key::selectedLineId), std::optional<QString>("1"));
    }

    void cardTapWhileConnectedOnlyTellsToDisconnect() {
        PreferenceStore::write(preference_key::selectedLineId, "1");
        auto ui = m_env.openHome();
        QVERIFY(ui);
        QVERIFY(HomeUiEnvironment::connect(*ui));
        QTRY_VERIFY(!AppServices::toast().isVisible() || AppServices::toast().kind() != Toast::Kind::Loading);
        for (int index : {0, 2}) {
            ToastRecorder toasts;
            UiHarness::click(ui->find(QStringLiteral("lineCard%1").arg(index)));
            QCOMPARE(toasts.shown(), QStringList{"info:请先断开VPN以后再切换节点！"});
            QCOMPARE(PreferenceStore::read(preference_key::selectedLineId), std::optional<QString>("1"));
            QCOMPARE(cardLook(*ui, 0).mark, QString("已连接"));
            QCOMPARE(cardLook(*ui, 2).mark, QString("连接"));
        }
    }

    // No line is stored beforehand. Tapping lineCard2 stores id "3" and its region, and moves the
    // highlight from lineCard0 to lineCard2.
    void cardTapWhileDisconnectedChoosesTheLine() {
        auto ui = m_env.openHome();
        QVERIFY(ui);
        ToastRecorder toasts;
        UiHarness::click(ui->find("lineCard2"));
        QCOMPARE(toasts.shown(), QStringList{"success:已为您切换至【韩国】线路"});
        QCOMPARE(PreferenceStore::read(preference_key::selectedLineId), std::optional<QString>("3"));
        QCOMPARE(PreferenceStore::read(preference_key::selectedRegion), std::optional<QString>("韩国-KR"));
        QCOMPARE(cardLook(*ui, 2).card, argb(0xFF9E9E9E));
        QCOMPARE(cardLook(*ui, 0).card, kDarkSurfaceColor());
    }

    void lineListChoiceMovesHighlightAndIsUsedByTheNextConnect() {
        PreferenceStore::write(preference_key::selectedLineId, "1");
        auto ui = m_env.openHome();
        QVERIFY(ui);
        QCOMPARE(cardLook(*ui, 0).card, argb(0xFF9E9E9E));
        // Counted so the check below can show that the home panel did not fetch the lines again.
        const qsizetype linesBefore = m_env.server().requestsTo(HomeUiEnvironment::kLinesPath).size();

        UiHarness::click(ui->find("selectLocation"));
        QVERIFY(ui->waitForPage("ServerListPage"));
        QTRY_VERIFY(ui->findIn(ui->currentPage(), "serverRow2"));
        ToastRecorder toasts;
        UiHarness::click(ui->findIn(ui->findIn(ui->currentPage(), "serverRow2"), "chooseButton"));
        QVERIFY(ui->waitForPage("HomePage"));
        QCOMPARE(toasts.shown(), QStringList{"success:已为您切换至【韩国】加速节点"});
        QCOMPARE(PreferenceStore::read(preference_key::selectedLineId), std::optional<QString>("3"));

        // The panel follows through the event, without asking for the lines again (the line
        // list page asked once).
        QTRY_COMPARE(cardLook(*ui, 2).card, argb(0xFF9E9E9E));
        QCOMPARE(cardLook(*ui, 0).card, kDarkSurfaceColor());
        // Exactly one new request: the line list page's own fetch.
        QCOMPARE(m_env.server().requestsTo(HomeUiEnvironment::kLinesPath).size(), linesBefore + 1);

        const qsizetype askedFor1 = m_env.server().requestsTo(HomeUiEnvironment::credentialsPath("1")).size();
        const qsizetype askedFor3 = m_env.server().requestsTo(HomeUiEnvironment::credentialsPath("3")).size();
        QVERIFY(HomeUiEnvironment::connect(*ui));
        QCOMPARE(m_env.server().requestsTo(HomeUiEnvironment::credentialsPath("3")).size(), askedFor3 + 1);
        QCOMPARE(m_env.server().requestsTo(HomeUiEnvironment::credentialsPath("1")).size(), askedFor1);
        QCOMPARE(cardLook(*ui, 2).mark, QString("已连接"));
    }

    // The new reply holds only one line, so after the refresh lineCard1 is gone and the new line's
    // label appears.
    void refreshAsksForTheLinesAgain() {
        auto ui = m_env.openHome();
        QVERIFY(ui);
        m_env.server().setJson(
            HomeUiEnvironment::kLinesPath,
            HomeUiEnvironment::envelope(R"([{"id":9,"lineName":"美国","lineRegion":"US"}])"));
        UiHarness::click(ui->find("refreshLines"));
        QTRY_VERIFY(!ui->find("lineCard1"));
        QVERIFY(ui->findText("美国-"));
    }

    // Each press flips isOpen at once, while progress animates to 1 or back to 0. When it is open,
    // the page is shifted right and scaled down.
    void moreButtonTogglesTheDrawer() {
        auto ui = m_env.openHome();
        QVERIFY(ui);
        QQuickItem* drawer = ui->find("zoomDrawer");
        QQuickItem* menu = ui->find("drawerMenu");
        QQuickItem* page = ui->find("drawerPage");
        QVERIFY(!shown(menu));

        UiHarness::click(ui->find("moreButton"));
        QVERIFY(drawer->property("isOpen").toBool());
        QTRY_COMPARE(drawer->property("progress").toReal(), 1.0);
        QVERIFY(shown(menu));
        QVERIFY(page->x() > 0);
        QVERIFY(page->scale() < 1);
        ui->screenshot("home-drawer-open");

        UiHarness::click(ui->find("moreButton"));
        QVERIFY(!drawer->property("isOpen").toBool());
        QTRY_COMPARE(drawer->property("progress").toReal(), 0.0);
        QVERIFY(!shown(menu));
        QCOMPARE(page->x(), 0.0);
    }
};

NIMBREL_UI_TEST_MAIN(HomePageTest)
#include "home_page_test.moc"
