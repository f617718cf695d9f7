#pragma once

#include "shell/shell.h"
#include "support/ui_harness.h"

#include <QApplication>
#include <QTest>

// main() for tests that bring up the real QML window offscreen.
#define NIMBREL_UI_TEST_MAIN(TestClass)                                                                      \
    int main(int argc, char** argv) {                                                                        \
        UiHarness::prepareProcess();                                                                         \
        QApplication app(argc, argv);                                                                        \
        shell::prepareStyleAndFonts();                                                                       \
        shell::addLaterFonts();                                                                              \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
