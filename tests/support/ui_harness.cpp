/*
 * Loads the real main window through the shell into a fresh QML engine on each construction and
 * offers lookups over its item tree by objectName or visible text. The constructor resets the
 * shared UI services and asks the window control to show and focus once ready before loading the
 * window; the destructor hides the window and drops the engine.
 */
#include "support/ui_harness.h"

#include "shell/app_services.h"
#include "shell/shell.h"
#include "shell/window_control.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Links the statically built QML module so its types resolve when the window loads.
Q_IMPORT_QML_PLUGIN(NimbrelPlugin)

namespace {
// Depth-first, parent before children, stopping at the first match.
QQuickItem* findRecursive(QQuickItem* root, const std::function<bool(QQuickItem*)>& match) {
    if (!root)
        return nullptr;
    if (match(root))
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findRecursive(child, match))
            return found;
    }
    return nullptr;
}

// An item counts as visible only if it and every ancestor are visible with opacity above zero, so
// items on hidden or faded-out pages are skipped.
bool effectivelyVisible(QQuickItem* item) {
    for (QQuickItem* it = item; it; it = it->parentItem()) {
        if (!it->isVisible() || it->opacity() <= 0.0)
            return false;
    }
    return true;
}
} // namespace

QList<QQuickItem*> UiHarness::findAll(QQuickItem* root, const QString& objectName) {
    QList<QQuickItem*> found;
    if (!root)
        return found;
    if (root->objectName() == objectName)
        found.append(root);
    for (QQuickItem* child : root->childItems())
        found.append(findAll(child, objectName));
    return found;
}

void UiHarness::prepareProcess() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

UiHarness::UiHarness() {
    AppServices::resetUi();
    WindowOptions options;
    options.title = QStringLiteral("Nimbrel加速器");
    WindowControl& control = AppServices::window();
    control.waitUntilReadyToShow(options, [&control] {
        control.show();
        control.focus();
    });
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_window = shell::loadMainWindow(*m_engine);
}

UiHarness::~UiHarness() {
    if (m_window)
        m_window->hide();
    // Deleting the engine destroys the loaded QML objects, so m_window must not be used after
    // this.
    m_engine.reset();
}

QQuickItem* UiHarness::currentPage() const {
    QQuickItem* stack = find(QStringLiteral("stack"));
    // Reads the StackView's currentItem and depth properties by name; both give null or 0 when no
    // item is named stack.
    return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
}

int UiHarness::stackDepth() const {
    QQuickItem* stack = find(QStringLiteral("stack"));
    return stack ? stack->property("depth").toInt() : 0;
}

QQuickItem* UiHarness::find(const QString& objectName) const {
    return m_window ? findIn(m_window->contentItem(), objectName) : nullptr;
}

QQuickItem* UiHarness::findIn(QQuickItem* root, const QString& objectName) const {
    return findRecursive(root, [&](QQuickItem* item) { return item->objectName() == objectName; });
}

QQuickItem* UiHarness::findText(const QString& text) const {
    if (!m_window)
        return nullptr;
    return findRecursive(m_window->contentItem(), [&](QQuickItem* item) {
        const QVariant value = item->property("text");
        return value.isValid() && value.toString() == text && effectivelyVisible(item);
    });
}

void UiHarness::click(QQuickItem* item) {
    // Emits the item's clicked signal by name; no mouse event is sent, so hit areas are not
    // involved.
    if (item)
        QMetaObject::invokeMethod(item, "clicked");
}

bool UiHarness::waitForPage(const QString& objectName, int timeoutMs) const {
    return QTest::qWaitFor(
        [&] {
            QQuickItem* page = currentPage();
            return page && page->objectName() == objectName;
        },
        timeoutMs);
}

void UiHarness::screenshot(const QString& name) const {
    const QString directory = qEnvironmentVariable("NIMBREL_SCREENSHOT_DIR");
    // Without the variable this does nothing, so tests can call it unconditionally.
    if (directory.isEmpty() || !m_window)
        return;
    QDir().mkpath(directory);
    m_window->grabWindow().save(directory + QLatin1Char('/') + name + QStringLiteral(".png"));
}
