#pragma once

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <memory>

// The real window and QML pages, offscreen, for UI tests. Each harness starts from a fresh shell
// (navigator, toast, dialogs, window control).
class UiHarness {
public:
    UiHarness();
    ~UiHarness();

    [[nodiscard]] QQuickWindow* window() const { return m_window; }
    // The page on top of the StackView.
    [[nodiscard]] QQuickItem* currentPage() const;
    [[nodiscard]] int stackDepth() const;

    // First item (depth-first, from the window's content) with this objectName.
    [[nodiscard]] QQuickItem* find(const QString& objectName) const;
    [[nodiscard]] QQuickItem* findIn(QQuickItem* root, const QString& objectName) const;
    // Every item with this objectName under root, in depth-first (visual list) order.
    [[nodiscard]] static QList<QQuickItem*> findAll(QQuickItem* root, const QString& objectName);
    // First visible item whose "text" property equals text.
    [[nodiscard]] QQuickItem* findText(const QString& text) const;
    // Presses a button the way a click does.
    static void click(QQuickItem* item);
    // Waits until the StackView's top page has this objectName.
    [[nodiscard]] bool waitForPage(const QString& objectName, int timeoutMs = 5000) const;
    // Saves a PNG of the window when NIMBREL_SCREENSHOT_DIR is set.
    void screenshot(const QString& name) const;

    // Call once in main(), before the QApplication exists; then shell::prepareStyleAndFonts().
    static void prepareProcess();

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
};
