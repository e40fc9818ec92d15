#include "platform/widgets/ModalWindow.h"
#include "support/TestMain.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <stdexcept>

namespace {

// A window that records whether it is still alive and can be made to fail while it runs.
class ProbeWindow : public QDialog {
public:
    explicit ProbeWindow(QWidget *parent) : QDialog(parent) { ++alive; }
    ~ProbeWindow() override { --alive; }
    int execute()
    {
        if (throwInExecute)
            throw std::runtime_error("window failed");
        QTimer::singleShot(0, this, [this] { done(7); });
        return exec();
    }
    static inline int alive = 0;
    static inline bool throwInExecute = false;
};

ProbeWindow *frmProbe = nullptr;

} // namespace

class TestModalWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        ProbeWindow::alive = 0;
        ProbeWindow::throwInExecute = false;
    }

    void runsExecuteAndFrees()
    {
        QWidget owner;
        QPointer<ProbeWindow> seen;
        bool inGlobal = false;
        QWidget *parent = nullptr;
        const int rc = widgets::runModal(frmProbe, &owner, [&](ProbeWindow &w) {
            // The global names the window while it runs, so other units can find it.
            inGlobal = frmProbe == &w;
            seen = frmProbe;
            parent = w.parentWidget();
            return w.execute();
        });
        QCOMPARE(rc, 7);
        QVERIFY(inGlobal);
        QCOMPARE(parent, &owner);
        QVERIFY(seen.isNull()); // it was there, and is freed
        QCOMPARE(frmProbe, nullptr);
        QCOMPARE(ProbeWindow::alive, 0);
        QCOMPARE(widgets::runModal(frmProbe, &owner), 7);
        QCOMPARE(ProbeWindow::alive, 0);
    }

    void freesWhenTheRunThrows()
    {
        ProbeWindow::throwInExecute = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, widgets::runModal(frmProbe, nullptr));
        QCOMPARE(frmProbe, nullptr);
        QCOMPARE(ProbeWindow::alive, 0);
    }
};

PISTO_TEST_MAIN(TestModalWindow)
#include "test_modalwindow.moc"
