#include "ui/fmain.h"

#include "frame/VLProg.h"
#include "frame/VLUtils.h"

#include <QCloseEvent>
#include <QCoreApplication>

TfrmMain *frmMain = nullptr;

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    resize(1024, 700);
    setCentralWidget(new QWidget(this));
    m_created = FormCreate();
}

TfrmMain::~TfrmMain()
{
    if (frmMain == this)
        frmMain = nullptr;
}

QString TfrmMain::PlacementKey()
{
    return Prog->RegKeyUser + QStringLiteral("\\Ansicht");
}

bool TfrmMain::FormCreate()
{
    // 1. Caption = program name.
    setWindowTitle(Prog->PName);
    // 2. Placement of the last run.
    LoadWindowPlacement(this, PlacementKey());
    // 3. The program password, before any database is opened; a wrong entry ends the program.
    if (!Prog->CheckPWProg()) {
        close();
        RequestTerminate();
        return false;
    }
    return true;
}

bool TfrmMain::FormCloseQuery()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    Prog->ShowWaitInfo(QStringLiteral("Programm wird beendet"));
    // The wait box goes also when a step fails.
    struct HideWaitBox {
        ~HideWaitBox() { Prog->HideWaitInfo(); }
    } hideWaitBox;
    SaveWindowPlacement(this, PlacementKey());
    return true;
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // A window whose creation failed closes without the shutdown sequence.
    if (!m_created) {
        event->accept();
        return;
    }
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}
