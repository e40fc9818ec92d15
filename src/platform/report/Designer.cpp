/*
 * Builds and runs the report template editor: a scrollable canvas in the middle, menus and three
 * rows of tool bars, and a docked property panel on the right. All of them work on one
 * DesignerModel that the window owns. Edits travel from the panel widgets through applyToItem or
 * changeItems into the model. The model's documentChanged and selectionChanged signals come back
 * through loadPanel, updateActions and updatePages, which refill the widgets, and the
 * m_loadingPanel flag keeps those refills from being written back as edits. File, picture, band
 * and page commands go through dialogs, and reported turns a thrown ReportError into a message and
 * a false result. exec shows the window maximised and application-modal and runs a local event
 * loop, which closeEvent ends once the user has saved or dropped the changes.
 */
#include "platform/report/Designer.h"

#include "platform/os/Version.h"
#include "platform/report/BandDialog.h"
#include "platform/report/DesignerForms.h"
#include "platform/report/PageSetupDialog.h"
#include "platform/report/Picture.h"
#include "platform/report/Preview.h"
#include "platform/report/SampleRows.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ScreenPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace report {

namespace {

// Runs a step on the document; a report error is shown to the user and reads as false.
template <class Step>
bool reported(Step step)
{
    // Only ReportError is caught, so any other exception still reaches the caller. The false
    // result lets callers skip their follow-up work, such as remembering a folder or refreshing
    // the title.
    try {
        step();
    } catch (const ReportError &e) {
        // The error's own message is shown, with the product name as the caption.
        ui::Ui().message(e.message(), os::productName());
        return false;
    }
    return true;
}

// The panel scrolls up and down, never sideways: the scroll area is as wide as the panel's
// widest row.
QScrollArea *scrollingPanel(QWidget *dock, QWidget *panel)
{
    auto *scroll = new QScrollArea(dock);
    scroll->setWidget(panel);
    // A resizable widget stretches the panel to the width of the scroll area. With the horizontal
    // bar switched off, rows can only be cut off if the minimum width below is too small.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The minimum width is the panel's widest row plus the vertical scroll bar plus both frame
    // edges, and never less than 300. Example: a hint of 280, a bar of 16 and a frame of 1 give
    // 280 + 16 + 2 = 298, which is raised to 300.
    scroll->setMinimumWidth(std::max(300, panel->minimumSizeHint().width()
                                              + scroll->verticalScrollBar()->sizeHint().width()
                                              + 2 * scroll->frameWidth()));
    return scroll;
}

} // namespace

Designer::Designer(QWidget *parent) : QMainWindow(parent)
{
    // The window, its actions and its widgets all get object names, so each one can be found by
    // name, for example with findChild.
    setObjectName(QStringLiteral("frxDesigner1"));
    // With delete-on-close off, closing only hides the window. The Designer and its model outlive
    // the close, and exec returns to a caller that still holds an intact object.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(800, 500);
    resize(1200, 850);
    // The model comes first because the canvas and every connection below need it. Its parent is
    // the window, so it is destroyed together with the window.
    m_model = new DesignerModel(this);

    m_canvas = new DesignerCanvas(m_model, this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("DesignerScroll"));
    m_scroll->setWidget(m_canvas);
    // A non-resizable widget keeps the canvas at its own size, and the scroll area scrolls around
    // it instead of squeezing it.
    m_scroll->setWidgetResizable(false);
    m_scroll->setBackgroundRole(QPalette::Dark);
    setCentralWidget(m_scroll);

    // buildActions adds actions to m_canvas, so the canvas must already exist. buildPanel must run
    // before any loadPanel call, because loadPanel fills the panel's widgets.
    buildActions();
    buildPanel();
    // QMainWindow::statusBar creates the status bar on its first call; the return value is not
    // needed here.
    statusBar();

    // A document change refreshes the panel, the actions and the page combo. A selection change
    // below refreshes only the panel and the actions.
    connect(m_model, &DesignerModel::documentChanged, this, [this] {
        loadPanel();
        updateActions();
        updatePages();
    });
    connect(m_model, &DesignerModel::selectionChanged, this, [this] {
        loadPanel();
        updateActions();
    });
    connect(m_model, &DesignerModel::modifiedChanged, this, &Designer::updateTitle);
    connect(m_canvas, &DesignerCanvas::bandDoubleClicked, this,
            [this](const BandPath &b) { editBandDialog(b); });
    // Only the double-click is used; the item itself is ignored. Focus moves only when the text
    // field is enabled, which loadPanel allows only for a single text or barcode item.
    connect(m_canvas, &DesignerCanvas::itemDoubleClicked, this, [this](const ItemRef &) {
        if (pText->isEnabled()) {
            pText->setFocus();
            pText->moveCursor(QTextCursor::End);
        }
    });
    // The first document is started after all connections exist, so any signal it sends reaches
    // the handlers. The explicit calls that follow fill the title, actions, pages and panel
    // whether or not a signal came.
    m_model->newDocument();
    updateTitle();
    updateActions();
    updatePages();
    loadPanel();
}

Designer::~Designer() = default;

void Designer::buildActions()
{
    // The helper creates each action with the window as parent and names it. It sets a shortcut
    // only when the key is not empty. It also adds the action to the window, so the shortcut works
    // even for actions that sit in no menu or tool bar.
    auto make = [this](QAction *&act, const QString &name, const QString &text,
                       const QKeySequence &key = QKeySequence()) {
        act = new QAction(text, this);
        act->setObjectName(name);
        if (!key.isEmpty())
            act->setShortcut(key);
        addAction(act);
    };
    make(actNew, QStringLiteral("actNew"), QStringLiteral("Neu"), QKeySequence::New);
    make(actOpen, QStringLiteral("actOpen"), QStringLiteral("Öffnen"), QKeySequence::Open);
    make(actSave, QStringLiteral("actSave"), QStringLiteral("Speichern"), QKeySequence::Save);
    make(actSaveAs, QStringLiteral("actSaveAs"), QStringLiteral("Speichern unter"));
    make(actClose, QStringLiteral("actClose"), QStringLiteral("Schließen"));
    make(actUndo, QStringLiteral("actUndo"), QStringLiteral("Rückgängig"), QKeySequence::Undo);
    make(actRedo, QStringLiteral("actRedo"), QStringLiteral("Wiederholen"));
    // Ctrl+Y as on the systems the program's users know, and the desktop's own redo key.
    actRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    make(actCopy, QStringLiteral("actCopy"), QStringLiteral("Kopieren"), QKeySequence::Copy);
    make(actPaste, QStringLiteral("actPaste"), QStringLiteral("Einfügen"), QKeySequence::Paste);
    make(actDelete, QStringLiteral("actDelete"), QStringLiteral("Löschen"), QKeySequence::Delete);
    make(actText, QStringLiteral("actText"), itemKindTitle(ItemKind::Text));
    make(actLine, QStringLiteral("actLine"), itemKindTitle(ItemKind::Line));
    make(actRect, QStringLiteral("actRect"), itemKindTitle(ItemKind::Rectangle));
    make(actPicture, QStringLiteral("actPicture"), itemKindTitle(ItemKind::Picture));
    make(actCheckBox, QStringLiteral("actCheckBox"), itemKindTitle(ItemKind::CheckBox));
    make(actBarcode, QStringLiteral("actBarcode"), itemKindTitle(ItemKind::Barcode));
    make(actBandInsert, QStringLiteral("actBandInsert"), QStringLiteral("Band einfügen"));
    make(actBandEdit, QStringLiteral("actBandEdit"), QStringLiteral("Band bearbeiten"));
    make(actBandDelete, QStringLiteral("actBandDelete"), QStringLiteral("Band löschen"));
    make(actPageSetup, QStringLiteral("actPageSetup"), QStringLiteral("Seite einrichten"));
    make(actPreview, QStringLiteral("actPreview"), QStringLiteral("Vorschau"));
    make(actPageAdd, QStringLiteral("actPageAdd"), QStringLiteral("Seite hinzufügen"));
    make(actPageDelete, QStringLiteral("actPageDelete"), QStringLiteral("Seite löschen"));
    make(actAlignLeft, QStringLiteral("actAlignLeft"), QStringLiteral("Links"));
    make(actAlignRight, QStringLiteral("actAlignRight"), QStringLiteral("Rechts"));
    make(actAlignTop, QStringLiteral("actAlignTop"), QStringLiteral("Oben"));
    make(actAlignBottom, QStringLiteral("actAlignBottom"), QStringLiteral("Unten"));
    make(actAlignHCenter, QStringLiteral("actAlignHCenter"), QStringLiteral("Mitte waagerecht"));
    make(actAlignVCenter, QStringLiteral("actAlignVCenter"), QStringLiteral("Mitte senkrecht"));
    make(actSameWidth, QStringLiteral("actSameWidth"), QStringLiteral("Gleiche Breite"));
    make(actSameHeight, QStringLiteral("actSameHeight"), QStringLiteral("Gleiche Höhe"));
    // These tool tips cover the same eight actions that are connected in the aligns table below.
    // Each tip names the first-selected object as the reference.
    const std::pair<QAction *, QString> alignHints[] = {
        {actAlignLeft, QStringLiteral("Linke Kanten am zuerst gewählten Objekt ausrichten")},
        {actAlignRight, QStringLiteral("Rechte Kanten am zuerst gewählten Objekt ausrichten")},
        {actAlignTop, QStringLiteral("Obere Kanten am zuerst gewählten Objekt ausrichten")},
        {actAlignBottom, QStringLiteral("Untere Kanten am zuerst gewählten Objekt ausrichten")},
        {actAlignHCenter, QStringLiteral("Waagerecht auf die Mitte des zuerst gewählten Objekts")},
        {actAlignVCenter, QStringLiteral("Senkrecht auf die Mitte des zuerst gewählten Objekts")},
        {actSameWidth, QStringLiteral("Breite des zuerst gewählten Objekts übernehmen")},
        {actSameHeight, QStringLiteral("Höhe des zuerst gewählten Objekts übernehmen")},
    };
    for (const auto &[act, hint] : alignHints)
        act->setToolTip(hint);
    make(actZoomIn, QStringLiteral("actZoomIn"), QStringLiteral("Vergrößern"),
         QKeySequence::ZoomIn);
    make(actZoomOut, QStringLiteral("actZoomOut"), QStringLiteral("Verkleinern"),
         QKeySequence::ZoomOut);

    // The property panel's text fields keep their own Delete, copy, paste and undo keys.
    for (QAction *a : {actDelete, actCopy, actPaste, actUndo, actRedo}) {
        // Each of these five actions is also added to the canvas. Its shortcut context is narrowed
        // to the widgets it is added to and their children.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_canvas->addAction(a);
    }

    connect(actNew, &QAction::triggered, this, &Designer::newReport);
    connect(actOpen, &QAction::triggered, this, [this] {
        // Opening first offers to save. A Cancel, or a Save that fails or is declined, aborts the
        // open before any dialog appears.
        if (!askToSave())
            return;
        ui::FileDialogSpec dialogRequest;
        dialogRequest.title = QStringLiteral("Formular öffnen");
        dialogRequest.directory = startFolder();
        dialogRequest.filter = QStringLiteral("Formulare (*.fr3)");
        const QString f = ui::Ui().openFileName(dialogRequest);
        // An empty name means the dialog was cancelled. openFile shows load errors itself.
        if (!f.isEmpty())
            openFile(f);
    });
    connect(actSave, &QAction::triggered, this, [this] { save(); });
    connect(actSaveAs, &QAction::triggered, this, [this] { saveAs(); });
    connect(actClose, &QAction::triggered, this, &QWidget::close);
    // Undo and redo go straight to the model. Their enabled state is refreshed only in
    // updateActions.
    connect(actUndo, &QAction::triggered, m_model, &DesignerModel::undo);
    connect(actRedo, &QAction::triggered, m_model, &DesignerModel::redo);
    const std::pair<QAction *, Alignment> aligns[] = {
        {actAlignLeft, Alignment::Left},       {actAlignRight, Alignment::Right},
        {actAlignTop, Alignment::Top},         {actAlignBottom, Alignment::Bottom},
        {actAlignHCenter, Alignment::HCenter}, {actAlignVCenter, Alignment::VCenter},
        {actSameWidth, Alignment::SameWidth},  {actSameHeight, Alignment::SameHeight},
    };
    // Each lambda captures its own Alignment value. With the model as the context object, the
    // connection ends if the model is destroyed first.
    for (const auto &[act, how] : aligns)
        connect(act, &QAction::triggered, m_model, [this, how] { m_model->alignSelection(how); });
    connect(actPageAdd, &QAction::triggered, m_model, &DesignerModel::addPage);
    connect(actPageDelete, &QAction::triggered, m_model, &DesignerModel::deleteCurrentPage);
    // updateActions runs right after copying, so Paste's enabled state, which depends on canPaste,
    // is current without waiting for a document or selection change.
    connect(actCopy, &QAction::triggered, this, [this] {
        m_model->copySelection();
        updateActions();
    });
    connect(actPaste, &QAction::triggered, this, [this] { m_model->paste(); });
    connect(actDelete, &QAction::triggered, m_model, &DesignerModel::deleteSelection);
    connect(actText, &QAction::triggered, this, [this] { insertItemAtBand(ItemKind::Text); });
    connect(actLine, &QAction::triggered, this, [this] { insertItemAtBand(ItemKind::Line); });
    connect(actRect, &QAction::triggered, this, [this] { insertItemAtBand(ItemKind::Rectangle); });
    connect(actCheckBox, &QAction::triggered, this,
            [this] { insertItemAtBand(ItemKind::CheckBox); });
    connect(actBarcode, &QAction::triggered, this, [this] { insertItemAtBand(ItemKind::Barcode); });
    // A picture item needs its image data, so it goes through a file dialog instead of
    // insertItemAtBand.
    connect(actPicture, &QAction::triggered, this, &Designer::insertPictureFromFile);
    connect(actBandInsert, &QAction::triggered, this, &Designer::insertBandDialog);
    connect(actBandEdit, &QAction::triggered, this,
            [this] { editBandDialog(m_model->currentBand()); });
    connect(actBandDelete, &QAction::triggered, this,
            [this] { m_model->deleteBand(m_model->currentBand()); });
    connect(actPageSetup, &QAction::triggered, this, &Designer::pageSetupDialog);
    connect(actPreview, &QAction::triggered, this, &Designer::showPreview);
    // Zooming multiplies or divides by 1.25, so one zoom in and one zoom out return to the start:
    // 1.0 → 1.25 → 1.0. Any limit on the zoom is left to setZoom.
    connect(actZoomIn, &QAction::triggered, this,
            [this] { m_canvas->setZoom(m_canvas->zoom() * 1.25); });
    connect(actZoomOut, &QAction::triggered, this,
            [this] { m_canvas->setZoom(m_canvas->zoom() / 1.25); });

    // The ampersand in each menu title marks its Alt-key mnemonic letter.
    QMenu *file = menuBar()->addMenu(QStringLiteral("&Datei"));
    file->addActions({actNew, actOpen, actSave, actSaveAs});
    file->addSeparator();
    file->addActions({actPageSetup, actPageAdd, actPageDelete, actPreview});
    file->addSeparator();
    file->addAction(actClose);
    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
    edit->addActions({actUndo, actRedo, actCopy, actPaste, actDelete});
    QMenu *arrange = menuBar()->addMenu(QStringLiteral("&Ausrichten"));
    arrange->addActions({actAlignLeft, actAlignRight, actAlignTop, actAlignBottom, actAlignHCenter,
                         actAlignVCenter});
    arrange->addSeparator();
    arrange->addActions({actSameWidth, actSameHeight});
    QMenu *insert = menuBar()->addMenu(QStringLiteral("&Einfügen"));
    insert->addActions({actText, actLine, actRect, actPicture, actCheckBox, actBarcode});
    QMenu *band = menuBar()->addMenu(QStringLiteral("B&and"));
    band->addActions({actBandInsert, actBandEdit, actBandDelete});
    QMenu *view = menuBar()->addMenu(QStringLiteral("&Ansicht"));
    view->addActions({actZoomIn, actZoomOut});

    // Three rows of tool bars, each narrow enough for a small screen with the property panel.
    bool firstBar = true;
    // Every bar after the first is put on a new row by addToolBarBreak. firstBar is captured by
    // reference, which is safe because the helper is only used inside this function. The bars
    // cannot be moved.
    const auto toolBar = [this, &firstBar](const QString &title, const QString &name,
                                           const QList<QList<QAction *>> &groups) {
        if (!firstBar)
            addToolBarBreak();
        firstBar = false;
        QToolBar *bar = addToolBar(title);
        bar->setObjectName(name);
        bar->setMovable(false);
        for (const auto &group : groups) {
            // The check is on the bar's actions rather than the group's position, so no separator
            // comes before the first group.
            if (!bar->actions().isEmpty())
                bar->addSeparator();
            bar->addActions(group);
        }
        return bar;
    };
    toolBar(QStringLiteral("Formular"), QStringLiteral("tbDesigner"),
            {{actNew, actOpen, actSave, actSaveAs},
             {actUndo, actRedo, actCopy, actPaste, actDelete},
             {actPreview, actZoomIn, actZoomOut}});
    QToolBar *tbItems = toolBar(QStringLiteral("Objekte"), QStringLiteral("tbObjects"),
                                {{actText, actLine, actRect, actPicture, actCheckBox, actBarcode},
                                 {actBandInsert, actBandEdit},
                                 {actPageSetup, actPageAdd, actPageDelete}});
    toolBar(QStringLiteral("Ausrichten"), QStringLiteral("tbAlign"),
            {{actAlignLeft, actAlignRight, actAlignTop, actAlignBottom, actAlignHCenter,
              actAlignVCenter, actSameWidth, actSameHeight}});
    // The page combo sits in the objects bar. m_pageAction, the action that wraps it, is what
    // updatePages hides while there is only one page.
    cbPage = new QComboBox(tbItems);
    cbPage->setObjectName(QStringLiteral("cbPage"));
    m_pageAction = tbItems->addWidget(cbPage);
    // activated fires only when the user picks an entry, not on setCurrentIndex. So when
    // updatePages refills the combo, nothing loops back into the model.
    connect(cbPage, &QComboBox::activated, m_model, &DesignerModel::setCurrentPage);
}

void Designer::buildPanel()
{
    auto *dock = new QDockWidget(QStringLiteral("Eigenschaften"), this);
    dock->setObjectName(QStringLiteral("dockProperties"));
    // With no features, the dock cannot be closed, moved or floated, so the panel is always on
    // screen.
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    auto *panel = new QWidget(dock);
    auto *layout = new QVBoxLayout(panel);

    lbSelection = new QLabel(panel);
    lbSelection->setObjectName(QStringLiteral("lbSelection"));
    layout->addWidget(lbSelection);
    // The widgets are made in the order of the panel, which is also the order of the tab key.
    addPlacementRows(panel, layout);
    addTextFields(panel, layout);
    // One form holds the source, font, frame and option rows, so their labels line up in a single
    // column. The placement rows have their own form above the text field.
    auto *properties = new QFormLayout;
    addSourceRows(panel, properties);
    addFontRows(panel, properties);
    addFrameRows(panel, properties);
    addItemOptionRows(panel, properties);
    layout->addLayout(properties);
    // The stretch pushes all rows to the top when the dock is taller than the panel.
    layout->addStretch(1);

    // The scroll wrapper is made only after every row exists, because its minimum width comes from
    // the finished panel's size hint.
    dock->setWidget(scrollingPanel(dock, panel));
    addDockWidget(Qt::RightDockWidgetArea, dock);

    // Panel → model.
    connectPlacementRows();
    connectTextAndSourceRows();
    connectFontRows();
    connectFrameRows();
    connectItemOptionRows();
}

void Designer::addPlacementRows(QWidget *panel, QVBoxLayout *layout)
{
    auto *form = new QFormLayout;
    // A name is committed on editingFinished, not on each keystroke, so the uniqueness check sees
    // the whole name.
    pName = new QLineEdit(panel);
    pName->setObjectName(QStringLiteral("pName"));
    form->addRow(QStringLiteral("Name:"), pName);
    pX = mmSpin(panel);
    pY = mmSpin(panel);
    pWidth = mmSpin(panel);
    pHeight = mmSpin(panel);
    // setMinimum replaces the lower bound that mmSpin set, so each box can take values down to
    // -1000.
    pX->setMinimum(-1000);
    pY->setMinimum(-1000);
    pWidth->setMinimum(-1000); // a line may run leftwards or upwards
    pHeight->setMinimum(-1000);
    pX->setObjectName(QStringLiteral("pX"));
    pY->setObjectName(QStringLiteral("pY"));
    pWidth->setObjectName(QStringLiteral("pWidth"));
    pHeight->setObjectName(QStringLiteral("pHeight"));
    form->addRow(QStringLiteral("Links:"), pX);
    form->addRow(QStringLiteral("Oben:"), pY);
    form->addRow(QStringLiteral("Breite:"), pWidth);
    form->addRow(QStringLiteral("Höhe:"), pHeight);
    layout->addLayout(form);
}

void Designer::addTextFields(QWidget *panel, QVBoxLayout *layout)
{
    layout->addWidget(new QLabel(QStringLiteral("Text:"), panel));
    pText = new QPlainTextEdit(panel);
    pText->setObjectName(QStringLiteral("pText"));
    // Tab moves to the next panel field instead of typing a tab character. The height limit keeps
    // the field from taking over the panel.
    pText->setTabChangesFocus(true);
    pText->setMaximumHeight(90);
    layout->addWidget(pText);
    layout->addWidget(new QLabel(QStringLiteral("Variablen (Doppelklick fügt ein):"), panel));
    pVariables = new QListWidget(panel);
    pVariables->setObjectName(QStringLiteral("pVariables"));
    pVariables->setMaximumHeight(130);
    layout->addWidget(pVariables);
    // The activated entry's text goes to insertVariable, which wraps it in brackets.
    connect(pVariables, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *i) { insertVariable(i->text()); });
}

void Designer::addSourceRows(QWidget *panel, QFormLayout *form)
{
    pField = new QLineEdit(panel);
    pField->setObjectName(QStringLiteral("pField"));
    form->addRow(QStringLiteral("Datenfeld:"), pField);
    pPrintIf = new QLineEdit(panel);
    pPrintIf->setObjectName(QStringLiteral("pPrintIf"));
    pPrintIf->setToolTip(
        QStringLiteral("Das Objekt wird nur gedruckt, wenn dieser Text nicht leer, nicht 0 und "
                       "nicht \"false\" ergibt; ein vorangestelltes ! kehrt die Bedingung um."));
    form->addRow(QStringLiteral("Druckbedingung:"), pPrintIf);
}

void Designer::addFontRows(QWidget *panel, QFormLayout *form)
{
    pFont = new QComboBox(panel);
    pFont->setObjectName(QStringLiteral("pFont"));
    pFont->setEditable(true);
    // With NoInsert, typed family names are not added to the list. The typed text still becomes
    // the current text and reaches the model through currentTextChanged.
    pFont->setInsertPolicy(QComboBox::NoInsert);
    // Arial first: the templates are written for it (served by a metric-compatible font here).
    pFont->addItem(QStringLiteral("Arial"));
    // Arial is skipped in this loop, so it appears only once, at the top of the list.
    for (const QString &family : QFontDatabase::families())
        if (family != QLatin1String("Arial"))
            pFont->addItem(family);
    form->addRow(QStringLiteral("Schrift:"), pFont);
    pFontSize = new QDoubleSpinBox(panel);
    pFontSize->setObjectName(QStringLiteral("pFontSize"));
    // The size goes from 1 to 200 pt in steps of one decimal.
    pFontSize->setRange(1, 200);
    pFontSize->setDecimals(1);
    pFontSize->setSuffix(QStringLiteral(" pt"));
    form->addRow(QStringLiteral("Größe:"), pFontSize);
    auto *styles = new QHBoxLayout;
    pBold = new QCheckBox(QStringLiteral("Fett"), panel);
    pItalic = new QCheckBox(QStringLiteral("Kursiv"), panel);
    pUnderline = new QCheckBox(QStringLiteral("Unterstrichen"), panel);
    pBold->setObjectName(QStringLiteral("pBold"));
    pItalic->setObjectName(QStringLiteral("pItalic"));
    pUnderline->setObjectName(QStringLiteral("pUnderline"));
    styles->addWidget(pBold);
    styles->addWidget(pItalic);
    styles->addWidget(pUnderline);
    form->addRow(QString(), styles);
    pHAlign = new QComboBox(panel);
    pHAlign->setObjectName(QStringLiteral("pHAlign"));
    // connectFontRows casts the index straight to HAlign, so the order of these entries must
    // follow the order of that enum.
    pHAlign->addItems({QStringLiteral("Links"), QStringLiteral("Zentriert"),
                       QStringLiteral("Rechts"), QStringLiteral("Blocksatz")});
    form->addRow(QStringLiteral("Ausrichtung:"), pHAlign);
    pVAlign = new QComboBox(panel);
    pVAlign->setObjectName(QStringLiteral("pVAlign"));
    // These entries are likewise cast by index to VAlign, so their order must follow that enum.
    pVAlign->addItems({QStringLiteral("Oben"), QStringLiteral("Mitte"), QStringLiteral("Unten")});
    form->addRow(QStringLiteral("Vertikal:"), pVAlign);
}

void Designer::addFrameRows(QWidget *panel, QFormLayout *form)
{
    auto *frames = new QHBoxLayout;
    pFrameLeft = new QCheckBox(QStringLiteral("L"), panel);
    pFrameTop = new QCheckBox(QStringLiteral("O"), panel);
    pFrameRight = new QCheckBox(QStringLiteral("R"), panel);
    pFrameBottom = new QCheckBox(QStringLiteral("U"), panel);
    pFrameLeft->setObjectName(QStringLiteral("pFrameLeft"));
    pFrameTop->setObjectName(QStringLiteral("pFrameTop"));
    pFrameRight->setObjectName(QStringLiteral("pFrameRight"));
    pFrameBottom->setObjectName(QStringLiteral("pFrameBottom"));
    pFrameLeft->setToolTip(QStringLiteral("Rahmen links"));
    pFrameTop->setToolTip(QStringLiteral("Rahmen oben"));
    pFrameRight->setToolTip(QStringLiteral("Rahmen rechts"));
    pFrameBottom->setToolTip(QStringLiteral("Rahmen unten"));
    for (QCheckBox *c : {pFrameLeft, pFrameTop, pFrameRight, pFrameBottom})
        frames->addWidget(c);
    form->addRow(QStringLiteral("Rahmen:"), frames);
    pFrameWidth = mmSpin(panel, 10);
    pFrameWidth->setObjectName(QStringLiteral("pFrameWidth"));
    // Frame width is shown with two decimals and changes by 0.1 per step.
    pFrameWidth->setDecimals(2);
    pFrameWidth->setSingleStep(0.1);
    form->addRow(QStringLiteral("Rahmenbreite:"), pFrameWidth);
    // The helper only creates, names and labels a button. Clicks are connected in
    // connectFrameRows.
    auto colourButton = [panel](QPushButton *&b, const QString &name, const QString &text,
                                const QString &hint) {
        b = new QPushButton(text, panel);
        b->setObjectName(name);
        b->setToolTip(hint);
    };
    colourButton(pColor, QStringLiteral("pColor"), QStringLiteral("Text"),
                 QStringLiteral("Farbe des Textes, der Linie oder des Kreuzes"));
    colourButton(pFill, QStringLiteral("pFill"), QStringLiteral("Füllung"),
                 QStringLiteral("Hintergrundfarbe"));
    colourButton(pNoFill, QStringLiteral("pNoFill"), QStringLiteral("Keine Füllung"),
                 QStringLiteral("Keine Füllung: der Hintergrund bleibt durchsichtig"));
    colourButton(pFrameColor, QStringLiteral("pFrameColor"), QStringLiteral("Rahmen"),
                 QStringLiteral("Farbe des Rahmens"));
    // The 2×2 grid puts the text and frame colours on top and fill and no fill below.
    auto *colours = new QGridLayout;
    colours->addWidget(pColor, 0, 0);
    colours->addWidget(pFrameColor, 0, 1);
    colours->addWidget(pFill, 1, 0);
    colours->addWidget(pNoFill, 1, 1);
    form->addRow(QStringLiteral("Farben:"), colours);
}

void Designer::addItemOptionRows(QWidget *panel, QFormLayout *form)
{
    pWordWrap = new QCheckBox(QStringLiteral("Zeilenumbruch"), panel);
    pWordWrap->setObjectName(QStringLiteral("pWordWrap"));
    pStretch = new QCheckBox(QStringLiteral("Mit dem Text wachsen"), panel);
    pStretch->setObjectName(QStringLiteral("pStretch"));
    pShrink = new QCheckBox(QStringLiteral("Schrift verkleinern, bis der Text passt"), panel);
    pShrink->setObjectName(QStringLiteral("pShrink"));
    form->addRow(QString(), pWordWrap);
    form->addRow(QString(), pStretch);
    form->addRow(QString(), pShrink);
    pLineWidth = mmSpin(panel, 10);
    pLineWidth->setObjectName(QStringLiteral("pLineWidth"));
    pLineWidth->setDecimals(2);
    pLineWidth->setSingleStep(0.1);
    form->addRow(QStringLiteral("Linienbreite:"), pLineWidth);
    pChecked = new QCheckBox(QStringLiteral("Angekreuzt"), panel);
    pChecked->setObjectName(QStringLiteral("pChecked"));
    form->addRow(QString(), pChecked);
    pTag = new QSpinBox(panel);
    pTag->setObjectName(QStringLiteral("pTag"));
    // The group runs from 0 to 9999 and is written to the model under the key "tag".
    pTag->setRange(0, 9999);
    pTag->setToolTip(QStringLiteral("Kästchen eines Bandes mit derselben Gruppe > 0 schließen "
                                    "einander aus"));
    form->addRow(QStringLiteral("Gruppe:"), pTag);
    pPictureLoad = new QPushButton(QStringLiteral("Bild laden..."), panel);
    pPictureLoad->setObjectName(QStringLiteral("pPictureLoad"));
    pKeepAspect = new QCheckBox(QStringLiteral("Seitenverhältnis beibehalten"), panel);
    pKeepAspect->setObjectName(QStringLiteral("pKeepAspect"));
    form->addRow(QStringLiteral("Bild:"), pPictureLoad);
    form->addRow(QString(), pKeepAspect);
}

void Designer::connectPlacementRows()
{
    // A rename needs exactly one selected item. An empty name, an unchanged name or a name the
    // document already has puts the item's current name back into the field, and the model is left
    // alone.
    connect(pName, &QLineEdit::editingFinished, this, [this] {
        const QString n = pName->text().trimmed();
        if (m_model->selection().size() != 1)
            return;
        const Item *it = m_model->item(m_model->selection().front());
        if (n.isEmpty() || n == it->name || m_model->document().hasObject(n)) {
            pName->setText(it->name); // names stay unique
            return;
        }
        applyToItem(QString(), [n](Item &i) { i.name = n; });
    });
    // A pointer to a member lets all four geometry rows share one lambda. Each row passes its own
    // key and the Item field it writes.
    auto geometry = [this](QDoubleSpinBox *s, const QString &key, double Item::*field) {
        connect(s, &QDoubleSpinBox::valueChanged, this, [this, key, field](double v) {
            // valueChanged also fires on loadPanel's setValue calls. applyToItem drops those while
            // m_loadingPanel is set.
            applyToItem(key, [field, v](Item &i) { i.*field = v; });
        });
    };
    geometry(pX, QStringLiteral("x"), &Item::x);
    geometry(pY, QStringLiteral("y"), &Item::y);
    geometry(pWidth, QStringLiteral("w"), &Item::width);
    geometry(pHeight, QStringLiteral("h"), &Item::height);
}

void Designer::connectTextAndSourceRows()
{
    // textChanged also fires for setPlainText, so only the m_loadingPanel guard in applyToItem
    // stops a refill from becoming an edit. insertVariable relies on this signal to reach the
    // item.
    connect(pText, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = pText->toPlainText();
        applyToItem(QStringLiteral("text"), [t](Item &i) { i.text = t; });
    });
    // textEdited fires only for edits by the user, so loadPanel's setText calls never come here.
    // The value is trimmed before it is stored, while the field keeps what was typed.
    connect(pField, &QLineEdit::textEdited, this, [this](const QString &t) {
        applyToItem(QStringLiteral("field"), [t](Item &i) { i.field = t.trimmed(); });
    });
    connect(pPrintIf, &QLineEdit::textEdited, this, [this](const QString &t) {
        applyToItem(QStringLiteral("printif"), [t](Item &i) { i.printIf = t.trimmed(); });
    });
}

void Designer::connectFontRows()
{
    // In an editable combo this signal fires on every keystroke. An empty or whitespace-only
    // family is skipped, so clearing the field keeps the item's font.
    connect(pFont, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        const QString fam = text.trimmed();
        if (!fam.isEmpty())
            applyToItem(QStringLiteral("font"), [fam](Item &i) { i.font.family = fam; });
    });
    connect(pFontSize, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        applyToItem(QStringLiteral("fontsize"), [v](Item &i) { i.font.pointSize = v; });
    });
    connect(pBold, &QCheckBox::toggled, this,
            [this](bool on) { applyToItem(QString(), [on](Item &i) { i.font.bold = on; }); });
    connect(pItalic, &QCheckBox::toggled, this,
            [this](bool on) { applyToItem(QString(), [on](Item &i) { i.font.italic = on; }); });
    connect(pUnderline, &QCheckBox::toggled, this,
            [this](bool on) { applyToItem(QString(), [on](Item &i) { i.font.underline = on; }); });
    connect(pHAlign, &QComboBox::currentIndexChanged, this, [this](int idx) {
        applyToItem(QString(), [idx](Item &i) { i.hAlign = HAlign(idx); });
    });
    connect(pVAlign, &QComboBox::currentIndexChanged, this, [this](int idx) {
        applyToItem(QString(), [idx](Item &i) { i.vAlign = VAlign(idx); });
    });
}

void Designer::connectFrameRows()
{
    // The frame sides use the same pointer-to-member pattern as the geometry rows, here with a
    // bool member of Frame.
    auto frameSide = [this](QCheckBox *c, bool Frame::*side) {
        connect(c, &QCheckBox::toggled, this, [this, side](bool on) {
            applyToItem(QString(), [side, on](Item &i) { i.frame.*side = on; });
        });
    };
    frameSide(pFrameLeft, &Frame::left);
    frameSide(pFrameTop, &Frame::top);
    frameSide(pFrameRight, &Frame::right);
    frameSide(pFrameBottom, &Frame::bottom);
    connect(pFrameWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        applyToItem(QStringLiteral("framewidth"), [v](Item &i) { i.frame.width = v; });
    });
    // Colours go to every selected item at once, not through applyToItem.
    connect(pColor, &QPushButton::clicked, this, [this] { chooseColor(ColorRole::Text); });
    connect(pFill, &QPushButton::clicked, this, [this] { chooseColor(ColorRole::Fill); });
    connect(pFrameColor, &QPushButton::clicked, this, [this] { chooseColor(ColorRole::Frame); });
    // No fill stores an invalid QColor, which loadPanel's swatch draws hatched. It goes to the
    // whole selection through changeItems and does not pass the m_loadingPanel check.
    connect(pNoFill, &QPushButton::clicked, this, [this] {
        m_model->changeItems(m_model->selection(), [](Item &i) { i.fill = QColor(); });
    });
}

void Designer::connectItemOptionRows()
{
    connect(pWordWrap, &QCheckBox::toggled, this,
            [this](bool on) { applyToItem(QString(), [on](Item &i) { i.wordWrap = on; }); });
    connect(pStretch, &QCheckBox::toggled, this,
            [this](bool on) { applyToItem(QString(), [on](Item &i) { i.stretch = on; }); });
    connect(pShrink, &QCheckBox::toggled, this,
            [this](bool on) { applyToItem(QString(), [on](Item &i) { i.shrinkToFit = on; }); });
    connect(pLineWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        applyToItem(QStringLiteral("linewidth"), [v](Item &i) { i.lineWidth = v; });
    });
    connect(pChecked, &QCheckBox::toggled, this,
            [this](bool on) { applyToItem(QString(), [on](Item &i) { i.checked = on; }); });
    connect(pPictureLoad, &QPushButton::clicked, this, &Designer::loadPictureIntoSelection);
    connect(pKeepAspect, &QCheckBox::toggled, this,
            [this](bool on) { applyToItem(QString(), [on](Item &i) { i.keepAspect = on; }); });
    connect(pTag, &QSpinBox::valueChanged, this,
            [this](int v) { applyToItem(QStringLiteral("tag"), [v](Item &i) { i.tag = v; }); });
}

// Every panel edit of a single item passes through this gate. It does nothing when none or several
// items are selected, or while loadPanel fills the widgets. Otherwise the refill's own signals
// would write the shown values back as edits. The key is passed on to changeItem unchanged.
void Designer::applyToItem(const QString &key, const std::function<void(Item &)> &change)
{
    if (m_loadingPanel || m_model->selection().size() != 1)
        return;
    m_model->changeItem(m_model->selection().front(), change, key);
}

void Designer::loadPanel()
{
    // The flag stays set for the whole body. There is no early return before the reset at the end,
    // so every path clears it.
    m_loadingPanel = true;
    const QList<ItemRef> &sel = m_model->selection();
    // it is non-null only when exactly one reference is selected and it resolves to an item.
    const Item *it = sel.size() == 1 ? m_model->item(sel.front()) : nullptr;
    // The label covers four cases in order: several items show their count, one item shows its
    // kind and name, no item with a current band shows that band, and otherwise nothing is
    // selected. Example: three items give "3 Objekte ausgewählt".
    if (sel.size() > 1)
        lbSelection->setText(QStringLiteral("%1 Objekte ausgewählt").arg(sel.size()));
    else if (it)
        lbSelection->setText(itemKindTitle(it->kind) + QStringLiteral(": ") + it->name);
    else if (const Band *b = m_model->band(m_model->currentBand()))
        lbSelection->setText(QStringLiteral("Band ") + bandKindTitle(b->kind) + QStringLiteral(": ")
                             + b->name);
    else
        lbSelection->setText(QStringLiteral("Kein Objekt ausgewählt"));

    const bool text = it && it->kind == ItemKind::Text;
    const bool barcode = it && it->kind == ItemKind::Barcode;
    // framed and stroked split every single item: lines and rectangles get a line width, and all
    // other kinds get the frame rows.
    const bool framed = it && it->kind != ItemKind::Line && it->kind != ItemKind::Rectangle;
    const bool stroked = it && (it->kind == ItemKind::Line || it->kind == ItemKind::Rectangle);
    const bool check = it && it->kind == ItemKind::CheckBox;
    // Name, placement and print condition are enabled for one item of any kind. The pointer
    // converts to true or false.
    for (QWidget *w : std::initializer_list<QWidget *>{pName, pX, pY, pWidth, pHeight, pPrintIf})
        w->setEnabled(it);
    // The variable list stays enabled even with nothing selected, because insertVariable then
    // creates a new text item.
    pText->setEnabled(text || barcode);
    pVariables->setEnabled(true);
    for (QWidget *w :
         std::initializer_list<QWidget *>{pField, pFont, pFontSize, pBold, pItalic, pUnderline,
                                          pHAlign, pVAlign, pWordWrap, pStretch, pShrink})
        w->setEnabled(text);
    for (QWidget *w : std::initializer_list<QWidget *>{pFrameLeft, pFrameTop, pFrameRight,
                                                       pFrameBottom, pFrameWidth})
        w->setEnabled(framed);
    pLineWidth->setEnabled(stroked);
    pChecked->setEnabled(check);
    pTag->setEnabled(check);
    const bool picture = it && it->kind == ItemKind::Picture;
    pPictureLoad->setEnabled(picture);
    pKeepAspect->setEnabled(picture);
    // Colours go to every selected item at once.
    for (QPushButton *b : {pColor, pFill, pNoFill, pFrameColor})
        b->setEnabled(!sel.isEmpty());

    // With no single item, a default-built Item fills the widgets. The fields then show defaults
    // instead of the last item's values.
    const Item blank;
    const Item &i = it ? *it : blank;
    // The name is set only when it differs, in the same way as the text field below, so an
    // unchanged value is not reset in the field.
    if (pName->text() != i.name)
        pName->setText(i.name);
    pX->setValue(i.x);
    pY->setValue(i.y);
    pWidth->setValue(i.width);
    pHeight->setValue(i.height);
    if (pText->toPlainText() != i.text) // keeps the caret while the user types
        pText->setPlainText(i.text);
    if (pField->text() != i.field)
        pField->setText(i.field);
    if (pPrintIf->text() != i.printIf)
        pPrintIf->setText(i.printIf);
    // The editable combo is set only when its text differs, so a family being typed is not
    // replaced on every refresh.
    if (pFont->currentText() != i.font.family)
        pFont->setCurrentText(i.font.family);
    pFontSize->setValue(i.font.pointSize);
    pBold->setChecked(i.font.bold);
    pItalic->setChecked(i.font.italic);
    pUnderline->setChecked(i.font.underline);
    // The enum value is used directly as the combo index, which relies on the entry order in
    // addFontRows.
    pHAlign->setCurrentIndex(int(i.hAlign));
    pVAlign->setCurrentIndex(int(i.vAlign));
    pFrameLeft->setChecked(i.frame.left);
    pFrameTop->setChecked(i.frame.top);
    pFrameRight->setChecked(i.frame.right);
    pFrameBottom->setChecked(i.frame.bottom);
    pFrameWidth->setValue(i.frame.width);
    pWordWrap->setChecked(i.wordWrap);
    pStretch->setChecked(i.stretch);
    pShrink->setChecked(i.shrinkToFit);
    pLineWidth->setValue(i.lineWidth);
    pChecked->setChecked(i.checked);
    pTag->setValue(i.tag);
    pKeepAspect->setChecked(i.keepAspect);
    // The swatches show the colours of the first selected item, even for several items. This
    // matches chooseColor, which starts the dialog from that item.
    const Item *first = sel.isEmpty() ? nullptr : m_model->item(sel.front());
    const auto swatch = [](QPushButton *b, const QColor &c) {
        QPixmap pm(14, 14);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(QColor(90, 90, 90));
        // An invalid colour, such as no fill, is drawn as a white diagonal hatch. A valid colour
        // is drawn solid. The 13×13 rectangle with a 1-pixel pen exactly fills the 14×14 pixmap.
        p.setBrush(c.isValid() ? QBrush(c) : QBrush(Qt::white, Qt::BDiagPattern));
        p.drawRect(0, 0, 13, 13);
        b->setIcon(QIcon(pm));
    };
    swatch(pColor, first ? first->color : QColor());
    swatch(pFill, first ? first->fill : QColor());
    swatch(pFrameColor, first ? first->frame.color : QColor());
    m_loadingPanel = false;
}

void Designer::updateActions()
{
    // The insert, paste and band actions all need a current band that resolves to a band.
    const bool hasBand = m_model->band(m_model->currentBand()) != nullptr;
    const bool hasSel = !m_model->selection().isEmpty();
    actUndo->setEnabled(m_model->canUndo());
    actRedo->setEnabled(m_model->canRedo());
    // Alignment needs at least two items, because the others are moved or sized to match the first
    // one.
    const bool several = m_model->selection().size() > 1;
    for (QAction *a : {actAlignLeft, actAlignRight, actAlignTop, actAlignBottom, actAlignHCenter,
                       actAlignVCenter, actSameWidth, actSameHeight})
        a->setEnabled(several);
    // A page can be deleted only while there are at least two, so this action never leaves the
    // document with no pages.
    actPageDelete->setEnabled(m_model->document().pages.size() > 1);
    actCopy->setEnabled(hasSel);
    actDelete->setEnabled(hasSel);
    // Paste needs both a target band and something the model can paste.
    actPaste->setEnabled(hasBand && m_model->canPaste());
    for (QAction *a : {actText, actLine, actRect, actPicture, actCheckBox, actBarcode})
        a->setEnabled(hasBand);
    actBandEdit->setEnabled(hasBand);
    actBandDelete->setEnabled(hasBand);
}

void Designer::updatePages()
{
    const int n = int(m_model->document().pages.size());
    // The combo is rebuilt only when the page count changes. The labels count from 1, while the
    // model's page index counts from 0: index 0 shows "Seite 1".
    if (cbPage->count() != n) {
        cbPage->clear();
        for (int i = 1; i <= n; ++i)
            cbPage->addItem(QStringLiteral("Seite %1").arg(i));
    }
    cbPage->setCurrentIndex(m_model->currentPage());
    // With a single page the page chooser is hidden completely.
    m_pageAction->setVisible(n > 1);
}

void Designer::updateTitle()
{
    const QString name = m_model->fileName().isEmpty() ? QStringLiteral("Neues Formular")
                                                       : QFileInfo(m_model->fileName()).fileName();
    // Qt replaces the "[*]" placeholder with its modified marker while the window is marked
    // modified, and removes it otherwise.
    setWindowTitle(QStringLiteral("Formular-Designer - %1[*]").arg(name));
    setWindowModified(m_model->isModified());
}

void Designer::setVariableNames(const QStringList &names)
{
    // The names are kept for confirmVariables and for the sample values in prepareSample. The list
    // is cleared first, so a new set replaces the old one.
    m_variables = names;
    pVariables->clear();
    pVariables->addItems(names);
}

void Designer::setSampleData(std::shared_ptr<DataSource> rows, ValueProvider provider)
{
    // Both are used only by prepareSample. Without rows it uses SampleRows, and without a provider
    // only the sample values.
    m_sampleRows = std::move(rows);
    m_sampleProvider = std::move(provider);
}

QString Designer::startFolder() const
{
    // The start folder is chosen in order: the current file's folder, then the folder last opened
    // or saved, then m_templateDir.
    if (!m_model->fileName().isEmpty())
        return QFileInfo(m_model->fileName()).absolutePath();
    if (!m_openDir.isEmpty())
        return m_openDir;
    return m_templateDir;
}

bool Designer::openFile(const QString &fileName)
{
    if (!reported([&] { m_model->load(fileName); }))
        return false;
    // The folder is remembered only after a successful load.
    m_openDir = QFileInfo(fileName).absolutePath();
    updateTitle();
    return true;
}

void Designer::newReport()
{
    if (!askToSave())
        return;
    m_model->newDocument();
    updateTitle();
}

bool Designer::save()
{
    // Without a file name, Save becomes Save As. The result is false when the user declines,
    // cancels or an error occurs, and askToSave relies on that.
    if (m_model->fileName().isEmpty())
        return saveAs();
    if (!confirmVariables())
        return false;
    if (!reported([&] { m_model->save(m_model->fileName()); }))
        return false;
    updateTitle();
    return true;
}

bool Designer::saveAs()
{
    if (!confirmVariables())
        return false;
    ui::FileDialogSpec dialogRequest;
    dialogRequest.title = QStringLiteral("Speichern unter");
    // With an existing file, the dialog gets the full path, so the current file name is already
    // filled in. Otherwise it starts in startFolder.
    dialogRequest.directory = m_model->fileName().isEmpty() ? startFolder() : m_model->fileName();
    dialogRequest.filter = QStringLiteral("Formulare (*.fr3)");
    dialogRequest.defaultSuffix = QStringLiteral("fr3");
    QString f = ui::Ui().saveFileName(dialogRequest);
    if (f.isEmpty())
        return false;
    // A name without a suffix gets ".fr3": "brief" becomes "brief.fr3". A name with another
    // suffix, such as "brief.txt", is kept as it is.
    if (QFileInfo(f).suffix().isEmpty())
        f += QStringLiteral(".fr3");
    if (!reported([&] { m_model->save(f); }))
        return false;
    m_openDir = QFileInfo(f).absolutePath();
    updateTitle();
    return true;
}

bool Designer::confirmVariables()
{
    // Without a vocabulary nothing can be called unknown.
    if (m_variables.isEmpty())
        return true;
    const QStringList unknown = unknownVariables(m_model->document(), m_variables);
    if (unknown.isEmpty())
        return true;
    // At most ten names are listed, each bracketed on its own line, followed by a count of the
    // rest. Example: 13 unknown names give ten lines and "und 3 weitere".
    constexpr int kListed = 10;
    QString list;
    for (int i = 0; i < std::min(int(unknown.size()), kListed); ++i)
        list += QStringLiteral("[%1]\n").arg(unknown[i]);
    if (unknown.size() > kListed)
        list += QStringLiteral("und %1 weitere\n").arg(unknown.size() - kListed);
    // Yes lets the save go on. No returns false, so the caller stops before writing anything.
    return ui::Ui().askYesNo(
        os::productName(),
        QStringLiteral("Das Formular verwendet Variablen, die das Programm nicht kennt:\n\n%1\n"
                       "Sie bleiben beim Drucken leer. Bitte prüfen Sie die Schreibweise.\n\n"
                       "Möchten Sie das Formular trotzdem speichern?")
            .arg(list));
}

bool Designer::askToSave()
{
    // true means the caller may go on. An unmodified document goes on without a question.
    if (!m_model->isModified())
        return true;
    const QString name = m_model->fileName().isEmpty() ? QStringLiteral("Neues Formular")
                                                       : QFileInfo(m_model->fileName()).fileName();
    const int r = ui::Ui().askYesNoCancel(
        os::productName(),
        QStringLiteral(
            "Das Formular \"%1\" wurde geändert.\n\nMöchten Sie die Änderungen speichern?")
            .arg(name));
    // Yes returns save's result, so a Save As that fails or is cancelled keeps the document and
    // stops the caller. No discards the changes, and any other answer stops.
    if (r == ui::ResultYes)
        return save();
    return r == ui::ResultNo;
}

void Designer::closeEvent(QCloseEvent *event)
{
    if (!askToSave()) {
        // Ignoring the event keeps the window open with its changes.
        event->ignore();
        return;
    }
    event->accept();
    // m_loop is set only while exec runs. Without it the close just hides the window.
    if (m_loop)
        m_loop->quit();
}

// exec blocks the caller until closeEvent quits the loop. The window is application-modal and
// sized to the available screen area before it is maximised.
void Designer::exec()
{
    setWindowModality(Qt::ApplicationModal);
    widgets::fillAvailableArea(this);
    showMaximized();
    QEventLoop loop;
    // m_loop points to the loop on the stack only while it runs, and it is cleared as soon as the
    // loop returns.
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
}

void Designer::insertItemAtBand(ItemKind kind)
{
    if (!m_model->band(m_model->currentBand()))
        return;
    // The new item goes at the band's origin. Focus moves to the canvas, where the Delete, copy
    // and paste shortcuts were added.
    m_model->insertItem(kind, m_model->currentBand(), QPointF(0, 0));
    m_canvas->setFocus();
}

void Designer::insertVariable(const QString &name)
{
    // The name is wrapped in brackets: "Kunde" becomes "[Kunde]". This is the same form that
    // confirmVariables lists.
    const QString token = QLatin1Char('[') + name + QLatin1Char(']');
    const QList<ItemRef> &sel = m_model->selection();
    const Item *it = sel.size() == 1 ? m_model->item(sel.front()) : nullptr;
    if (it && it->kind == ItemKind::Text) {
        pText->insertPlainText(token); // reaches the item through textChanged
        pText->setFocus();
        return;
    }
    // Nothing to insert into: a new text with the variable in the current band.
    if (m_model->band(m_model->currentBand()))
        m_model->insertItem(ItemKind::Text, m_model->currentBand(), QPointF(0, 0), token);
}

bool Designer::insertBandDialog()
{
    // The dialog starts from a MasterData band 10 high. The second argument is false here and true
    // in editBandDialog.
    BandSettings s;
    s.kind = BandKind::MasterData;
    s.height = 10;
    BandDialog dlg(s, false, this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    const BandPath b = m_model->insertBand(dlg.settings());
    // An invalid path means no band was added. The message is chosen by whether a current band
    // exists: with one, the nesting depth limit is named; without one, the missing parent band.
    if (!b.isValid()) {
        ui::Ui().message(m_model->band(m_model->currentBand())
                             ? QStringLiteral("Unterbänder lassen sich höchstens %1 Ebenen tief "
                                              "schachteln.")
                                   .arg(kMaxChildBandDepth)
                             : QStringLiteral("Ein Unterband braucht ein Band, unter dem es steht. "
                                              "Bitte wählen Sie zuerst dieses Band aus."),
                         os::productName());
        return false;
    }
    return true;
}

bool Designer::editBandDialog(const BandPath &path)
{
    const Band *b = m_model->band(path);
    if (!b)
        return false;
    // The dialog starts from the band's current settings, and the result of changeBand is
    // returned.
    BandDialog dlg(BandSettings::of(*b), true, this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    return m_model->changeBand(path, dlg.settings());
}

bool Designer::pageSetupDialog()
{
    const auto &doc = m_model->document();
    // The current page index is cast to size_t to index pages, so it must be in range.
    PageSetupDialog dlg(PageSetup::of(doc.pages[std::size_t(m_model->currentPage())]), this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    return m_model->setPageSetup(dlg.setup());
}

QByteArray Designer::pickPicture()
{
    ui::FileDialogSpec dialogRequest;
    dialogRequest.title = QStringLiteral("Bild einfügen");
    // Picture dialogs start in the last picture folder, or else in startFolder.
    dialogRequest.directory = m_pictureDir.isEmpty() ? startFolder() : m_pictureDir;
    dialogRequest.filter = QStringLiteral("Bilder (*.png *.jpg *.jpeg *.bmp)");
    const QString f = ui::Ui().openFileName(dialogRequest);
    // Every failure, including a cancelled dialog, a read error or a limit that is hit, returns an
    // empty array, which callers treat as nothing to insert.
    if (f.isEmpty())
        return QByteArray();
    QByteArray data;
    if (!reported([&] { data = readPictureFile(f); }))
        return QByteArray();
    // The picture folder is remembered before the size checks, so it stays even when the picture
    // is refused.
    m_pictureDir = QFileInfo(f).absolutePath();
    // The picture is kept inside the template, which must stay small enough to open again.
    const qint64 grown = m_model->document().toXml().size() + (data.size() + 2) / 3 * 4;
    if (grown > kMaxTemplateBytes) {
        ui::Ui().message(QStringLiteral("Das Bild \"%1\" kann nicht eingefügt werden: Mit ihm "
                                        "wäre das Formular größer als %2 MB.")
                             .arg(QFileInfo(f).fileName())
                             .arg(kMaxTemplateBytes / (1024 * 1024)),
                         os::productName());
        return QByteArray();
    }
    // Nor may its pictures together unpack into more than a template may hold.
    qint64 decoded = qMax<qint64>(0, decodedPictureBytes(data));
    // std::function lets the lambda call itself for child bands. It walks every page's bands to
    // any depth and adds each non-empty picture item.
    const std::function<void(const Band &)> count = [&](const Band &b) {
        for (const Item &it : b.items)
            if (it.kind == ItemKind::Picture && !it.picture.isEmpty())
                decoded += qMax<qint64>(0, decodedPictureBytes(it.picture));
        for (const Band &child : b.children)
            count(child);
    };
    for (const Page &p : m_model->document().pages)
        for (const Band &b : p.bands)
            count(b);
    if (decoded > kMaxTemplatePictureBytes) {
        ui::Ui().message(
            QStringLiteral("Das Bild \"%1\" kann nicht eingefügt werden: Mit ihm "
                           "bräuchten die Bilder des Formulars entpackt mehr als %2 MB "
                           "Speicher.")
                .arg(QFileInfo(f).fileName())
                .arg(kMaxTemplatePictureBytes / (1024 * 1024)),
            os::productName());
        return QByteArray();
    }
    return data;
}

bool Designer::insertPictureFromFile()
{
    if (!m_model->band(m_model->currentBand()))
        return false;
    const QByteArray data = pickPicture();
    if (data.isEmpty())
        return false;
    // The picture is inserted at the band's origin with the data read above.
    m_model->insertPicture(m_model->currentBand(), QPointF(0, 0), data);
    m_canvas->setFocus();
    return true;
}

bool Designer::loadPictureIntoSelection()
{
    const QList<ItemRef> &sel = m_model->selection();
    const Item *it = sel.size() == 1 ? m_model->item(sel.front()) : nullptr;
    // Loading works only with exactly one picture item selected.
    if (!it || it->kind != ItemKind::Picture)
        return false;
    // The reference is copied before the dialog opens, so the item changed is the one that was
    // selected when the button was pressed.
    const ItemRef ref = sel.front();
    const QByteArray data = pickPicture();
    if (data.isEmpty())
        return false;
    // No key is passed here, unlike the panel edits that give one.
    return m_model->changeItem(ref, [&data](Item &i) { i.picture = data; });
}

bool Designer::chooseColor(ColorRole role)
{
    // The selection is copied by value, since it is used again after the colour dialog.
    const QList<ItemRef> sel = m_model->selection();
    const Item *first = sel.isEmpty() ? nullptr : m_model->item(sel.front());
    if (!first)
        return false;
    // The start colour and the title follow the role; any role other than Text and Fill takes the
    // frame colour.
    const QColor initial = role == ColorRole::Text   ? first->color
                           : role == ColorRole::Fill ? first->fill
                                                     : first->frame.color;
    const QString title = role == ColorRole::Text   ? QStringLiteral("Farbe")
                          : role == ColorRole::Fill ? QStringLiteral("Füllfarbe")
                                                    : QStringLiteral("Rahmenfarbe");
    const std::optional<QColor> c = ui::Ui().chooseColor(title, initial);
    // A cancelled dialog or an invalid colour returns false and changes nothing. toRgb stores
    // every chosen colour in the RGB spec.
    if (!c || !c->isValid())
        return false;
    const QColor colour = c->toRgb();
    return m_model->changeItems(sel, [role, colour](Item &i) {
        switch (role) {
        case ColorRole::Text: i.color = colour; break;
        case ColorRole::Fill: i.fill = colour; break;
        case ColorRole::Frame: i.frame.color = colour; break;
        }
    });
}

PreparedReport Designer::prepareSample() const
{
    // Without rows set by setSampleData, a fresh SampleRows is used. The shared pointer keeps the
    // rows alive while the report is prepared.
    std::shared_ptr<DataSource> rows = m_sampleRows ? m_sampleRows : std::make_shared<SampleRows>();
    // What the opener does not answer reads as its name and the row number.
    const ValueProvider sample = sampleVariables(m_variables, rows.get());
    // The real provider is asked first. If there is none, or it returns no value, the sample
    // provider answers instead. Example: a real answer for "Datum" is used as given, and a name it
    // does not know falls through to the sample.
    const ValueProvider provider = [real = m_sampleProvider, sample](const QString &name) {
        if (real)
            if (std::optional<QString> v = real(name))
                return v;
        return sample(name);
    };
    return Engine::prepare(m_model->document(), rows.get(), provider);
}

void Designer::showPreview()
{
    PreparedReport prepared;
    // If preparing fails, the error is shown and no preview opens.
    if (!reported([&] { prepared = prepareSample(); }))
        return;
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("DesignerPreview"));
    // The title says the data is sample data whenever no rows were set.
    dlg.setWindowTitle(m_sampleRows ? QStringLiteral("Vorschau")
                                    : QStringLiteral("Vorschau mit Musterdaten"));
    // The height is the window height minus 60, but at least 600: 850 gives 790, and 500 gives
    // 600.
    dlg.resize(900, std::max(600, height() - 60));
    auto *preview = new Preview(&dlg);
    preview->setObjectName(QStringLiteral("DesignerPreviewPages"));
    preview->setReport(std::move(prepared));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
    // The Close button emits rejected, which closes the dialog through reject.
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dlg);
    layout->addWidget(preview, 1);
    layout->addWidget(buttons);
    // The dialog lives on the stack and owns the preview and the buttons, so all of them are freed
    // when exec returns.
    dlg.exec();
}

} // namespace report
