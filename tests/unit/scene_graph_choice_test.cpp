/*
 * Tests scene_graph::decide, which maps GraphicsFacts to a Decision holding a choice and a reason,
 * and scene_graph::probe, which fills GraphicsFacts from environment variables. The decide table
 * gives the precedence: a user's own choice first, then a request for software OpenGL, then
 * whether the display renders directly and which GPU drivers were found. An unknown fact is an
 * empty optional, which is not the same as an empty driver list. ScopedEnv sets the variables for
 * one probe row and restores them afterwards, so rows do not leak into each other or into the host
 * environment.
 */
#include "shell/scene_graph_choice.h"

#include <QTest>

using scene_graph::Choice;
using scene_graph::GraphicsFacts;

namespace {
// std::nullopt means the fact could not be found; an empty list means it was looked for and there
// are no drivers.
GraphicsFacts facts(std::optional<bool> rendersDirect, std::optional<QStringList> drivers) {
    GraphicsFacts result;
    result.displayRendersDirect = rendersDirect;
    result.gpuDrivers = std::move(drivers);
    return result;
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // A null value removes the variable, while an empty but non-null QByteArray sets it to the
    // empty string; the "empty" row below depends on this.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // A variable that was absent is removed again, rather than being left set to an empty value.
    ~ScopedEnv() {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // A copy would restore the old value twice, and out of order.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    bool m_wasSet;
    QByteArray m_old;
};
} // namespace

// Needed so these types can be table columns and be read back by QFETCH.
Q_DECLARE_METATYPE(GraphicsFacts)
Q_DECLARE_METATYPE(Choice)

// The software scene graph is chosen only where OpenGL could only be a software rasteriser; a
// user's own choice and any machine with a card that draws keep Qt's default.
class SceneGraphChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void decide_data() {
        QTest::addColumn<GraphicsFacts>("facts");
        QTest::addColumn<Choice>("expected");

        // With no direct rendering and no drivers, these facts alone would give Software;
        // chosenByUser turns that into QtDefault even though software OpenGL is also requested.
        GraphicsFacts userChose = facts(false, QStringList{});
        userChose.chosenByUser = true;
        userChose.softwareOpenGlRequested = true;
        QTest::newRow("the user's choice wins over everything") << userChose << Choice::QtDefault;

        // Direct rendering on a drawing driver would keep the default, but the software request
        // overrides it.
        GraphicsFacts softwareGl = facts(true, QStringList{QStringLiteral("amdgpu")});
        softwareGl.softwareOpenGlRequested = true;
        QTest::newRow("OpenGL told to draw in software, also with a card") << softwareGl << Choice::Software;

        QTest::newRow("X server without DRI (Xvfb, VNC, forwarded X) on a machine with a card")
            << facts(false, QStringList{QStringLiteral("i915")}) << Choice::Software;
        QTest::newRow("X server with DRI on a card that draws")
            << facts(true, QStringList{QStringLiteral("i915")}) << Choice::QtDefault;
        QTest::newRow("NVIDIA's own GLX, no kernel driver readable")
            << facts(true, std::nullopt) << Choice::QtDefault;
        QTest::newRow("virtual machine's display-only card, even where the X server offers DRI2")
            << facts(true, QStringList{QStringLiteral("qxl")}) << Choice::Software;
        QTest::newRow("Wayland on QEMU's standard VGA")
            << facts(std::nullopt, QStringList{QStringLiteral("bochs-drm")}) << Choice::Software;
        // A single drawing driver among display-only ones is enough to keep the default.
        QTest::newRow("firmware frame buffer beside a real card")
            << facts(std::nullopt, QStringList{QStringLiteral("simpledrm"), QStringLiteral("amdgpu")})
            << Choice::QtDefault;
        // An unreadable driver name (an empty string) is counted as a drawing card, not as a
        // display-only one.
        QTest::newRow("a card whose driver can not be read is taken as one that draws")
            << facts(std::nullopt, QStringList{QString()}) << Choice::QtDefault;
        QTest::newRow("no graphics card at all") << facts(std::nullopt, QStringList{}) << Choice::Software;
        QTest::newRow("nothing known: Qt decides") << facts(std::nullopt, std::nullopt) << Choice::QtDefault;
    }

    void decide() {
        QFETCH(GraphicsFacts, facts);
        QFETCH(Choice, expected);
        const scene_graph::Decision decision = scene_graph::decide(facts);
        QCOMPARE(decision.choice, expected);
        // Every outcome must carry a reason for the log.
        QVERIFY(!decision.reason.isEmpty());
    }

    // The drivers are named in the log's reason, so a wrong choice in the field can be told.
    void reasonNamesTheDrivers() {
        const auto decision =
            scene_graph::decide(facts(std::nullopt, QStringList{QStringLiteral("vboxvideo")}));
        QVERIFY2(decision.reason.contains(QStringLiteral("vboxvideo")), qPrintable(decision.reason));
    }

    void environmentIsRead_data() {
        QTest::addColumn<QByteArray>("quickBackend");
        QTest::addColumn<QByteArray>("alwaysSoftware");
        QTest::addColumn<QByteArray>("galliumDriver");
        QTest::addColumn<bool>("chosenByUser");
        QTest::addColumn<bool>("softwareRequested");

        // A default QByteArray is null, so ScopedEnv removes the variable; the "empty" row instead
        // uses QByteArray(""), which sets it to an empty string.
        const QByteArray unset;
        QTest::newRow("nothing set") << unset << unset << unset << false << false;
        QTest::newRow("QT_QUICK_BACKEND") << QByteArray("software") << unset << unset << true << false;
        QTest::newRow("LIBGL_ALWAYS_SOFTWARE=1") << unset << QByteArray("1") << unset << false << true;
        // Surrounding spaces are ignored, and the spelled-out word counts like "1".
        QTest::newRow("LIBGL_ALWAYS_SOFTWARE=true")
            << unset << QByteArray(" true ") << unset << false << true;
        QTest::newRow("LIBGL_ALWAYS_SOFTWARE=0") << unset << QByteArray("0") << unset << false << false;
        QTest::newRow("LIBGL_ALWAYS_SOFTWARE=false")
            << unset << QByteArray("False") << unset << false << false;
        QTest::newRow("LIBGL_ALWAYS_SOFTWARE empty") << unset << QByteArray("") << unset << false << false;
        // Only the software rasteriser names count as a request; a hardware driver name does not.
        QTest::newRow("GALLIUM_DRIVER=llvmpipe") << unset << unset << QByteArray("llvmpipe") << false << true;
        QTest::newRow("GALLIUM_DRIVER=softpipe") << unset << unset << QByteArray("softpipe") << false << true;
        QTest::newRow("GALLIUM_DRIVER=radeonsi")
            << unset << unset << QByteArray("radeonsi") << false << false;
    }

    void environmentIsRead() {
        QFETCH(QByteArray, quickBackend);
        QFETCH(QByteArray, alwaysSoftware);
        QFETCH(QByteArray, galliumDriver);
        QFETCH(bool, chosenByUser);
        QFETCH(bool, softwareRequested);
        const ScopedEnv backend("QT_QUICK_BACKEND", quickBackend);
        // Cleared in every row, so a value in the host environment cannot reach the probe.
        const ScopedEnv rhi("QSG_RHI_BACKEND", QByteArray());
        const ScopedEnv always("LIBGL_ALWAYS_SOFTWARE", alwaysSoftware);
        const ScopedEnv gallium("GALLIUM_DRIVER", galliumDriver);
        // The probe runs while all four scopes are alive; they restore the variables in reverse
        // order when the function returns.
        const GraphicsFacts probed = scene_graph::probe();
        QCOMPARE(probed.chosenByUser, chosenByUser);
        QCOMPARE(probed.softwareOpenGlRequested, softwareRequested);
    }
};

QTEST_GUILESS_MAIN(SceneGraphChoiceTest)
#include "scene_graph_choice_test.moc"
