#pragma once
// Test entry point: a QApplication on the offscreen platform, the German locale, and private
// per-process folders for settings and data so tests can run in parallel.

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport {
// Prepares the process environment before QApplication exists.
void prepareTestEnvironment(QTemporaryDir &home);
// After QApplication: locale, names, translations.
void prepareTestApplication();
} // namespace testsupport

#define PISTO_TEST_MAIN(TestClass) \
    int main(int argc, char **argv) \
    { \
        QTemporaryDir pistoTestHome; \
        testsupport::prepareTestEnvironment(pistoTestHome); \
        QApplication app(argc, argv); \
        testsupport::prepareTestApplication(); \
        TestClass tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&tc, argc, argv); \
    }
