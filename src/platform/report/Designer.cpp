#include "platform/report/Designer.h"

#include "platform/report/BandDialog.h"
#include "platform/report/DesignerForms.h"
#include "platform/report/PageSetupDialog.h"
#include "platform/report/Preview.h"
#include "platform/report/SampleRows.h"
#include "platform/ui/UiServices.h"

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
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace report {

namespace {

QString programName()
{
    return QCoreApplication::applicationName();
}

// Runs a step on the document; a report error is shown to the user and reads as false.
template <class Step>
bool reported(Step step)
{
    try {
        step();
    } catch (const ReportError &e) {
        ui::Ui().message(e.message(), programName());
        return false;
    }
    return true;
}

} // namespace

Designer::Designer(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frxDesigner1"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(800, 500);
    resize(1200, 850);
    m_model = new DesignerModel(this);

    m_canvas = new DesignerCanvas(m_model, this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("DesignerScroll"));
    m_scroll->setWidget(m_canvas);
    m_scroll->setWidgetResizable(false);
    m_scroll->setBackgroundRole(QPalette::Dark);
    setCentralWidget(m_scroll);

    buildActions();
    buildPanel();
    statusBar();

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
    connect(m_canvas, &DesignerCanvas::itemDoubleClicked, this, [this](const ItemRef &) {
        if (pText->isEnabled()) {
            pText->setFocus();
            pText->moveCursor(QTextCursor::End);
        }
    });
    m_model->newDocument();
    updateTitle();
    updateActions();
    updatePages();
    loadPanel();
}

Designer::~Designer() = default;

void Designer::buildActions()
{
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
    make(actZoomIn, QStringLiteral("actZoomIn"), QStringLiteral("Vergrößern"),
         QKeySequence::ZoomIn);
    make(actZoomOut, QStringLiteral("actZoomOut"), QStringLiteral("Verkleinern"),
         QKeySequence::ZoomOut);

    // The property panel's text fields keep their own Delete, copy, paste and undo keys.
    for (QAction *a : {actDelete, actCopy, actPaste, actUndo})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    for (QAction *a : {actDelete, actCopy, actPaste, actUndo})
        m_canvas->addAction(a);

    connect(actNew, &QAction::triggered, this, &Designer::newReport);
    connect(actOpen, &QAction::triggered, this, [this] {
        if (!askToSave())
            return;
        ui::FileDialogSpec dialogSpec;
        dialogSpec.title = QStringLiteral("Formular öffnen");
        dialogSpec.directory = startFolder();
        dialogSpec.filter = QStringLiteral("Formulare (*.fr3)");
        const QString f = ui::Ui().openFileName(dialogSpec);
        if (!f.isEmpty())
            openFile(f);
    });
    connect(actSave, &QAction::triggered, this, [this] { save(); });
    connect(actSaveAs, &QAction::triggered, this, [this] { saveAs(); });
    connect(actClose, &QAction::triggered, this, &QWidget::close);
    connect(actUndo, &QAction::triggered, m_model, &DesignerModel::undo);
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
    connect(actPicture, &QAction::triggered, this, &Designer::insertPictureFromFile);
    connect(actBandInsert, &QAction::triggered, this, &Designer::insertBandDialog);
    connect(actBandEdit, &QAction::triggered, this,
            [this] { editBandDialog(m_model->currentBand()); });
    connect(actBandDelete, &QAction::triggered, this,
            [this] { m_model->deleteBand(m_model->currentBand()); });
    connect(actPageSetup, &QAction::triggered, this, &Designer::pageSetupDialog);
    connect(actPreview, &QAction::triggered, this, &Designer::showPreview);
    connect(actZoomIn, &QAction::triggered, this,
            [this] { m_canvas->setZoom(m_canvas->zoom() * 1.25); });
    connect(actZoomOut, &QAction::triggered, this,
            [this] { m_canvas->setZoom(m_canvas->zoom() / 1.25); });

    QMenu *file = menuBar()->addMenu(QStringLiteral("&Datei"));
    file->addActions({actNew, actOpen, actSave, actSaveAs});
    file->addSeparator();
    file->addActions({actPageSetup, actPreview});
    file->addSeparator();
    file->addAction(actClose);
    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
    edit->addActions({actUndo, actCopy, actPaste, actDelete});
    QMenu *insert = menuBar()->addMenu(QStringLiteral("&Einfügen"));
    insert->addActions({actText, actLine, actRect, actPicture, actCheckBox, actBarcode});
    QMenu *band = menuBar()->addMenu(QStringLiteral("B&and"));
    band->addActions({actBandInsert, actBandEdit, actBandDelete});
    QMenu *view = menuBar()->addMenu(QStringLiteral("&Ansicht"));
    view->addActions({actZoomIn, actZoomOut});

    QToolBar *tb = addToolBar(QStringLiteral("Formular"));
    tb->setObjectName(QStringLiteral("tbDesigner"));
    tb->setMovable(false);
    tb->addActions({actNew, actOpen, actSave, actSaveAs});
    tb->addSeparator();
    tb->addActions({actUndo, actCopy, actPaste, actDelete});
    tb->addSeparator();
    tb->addActions({actBandInsert, actBandEdit, actPageSetup});
    tb->addSeparator();
    tb->addActions({actPreview, actZoomIn, actZoomOut});
    addToolBarBreak();
    QToolBar *tbItems = addToolBar(QStringLiteral("Objekte"));
    tbItems->setObjectName(QStringLiteral("tbObjects"));
    tbItems->setMovable(false);
    tbItems->addActions({actText, actLine, actRect, actPicture, actCheckBox, actBarcode});
    cbPage = new QComboBox(tbItems);
    cbPage->setObjectName(QStringLiteral("cbPage"));
    m_pageAction = tbItems->addWidget(cbPage);
    connect(cbPage, &QComboBox::activated, m_model, &DesignerModel::setCurrentPage);
}

void Designer::buildPanel()
{
    auto *dock = new QDockWidget(QStringLiteral("Eigenschaften"), this);
    dock->setObjectName(QStringLiteral("dockProperties"));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    auto *panel = new QWidget(dock);
    auto *layout = new QVBoxLayout(panel);

    lbSelection = new QLabel(panel);
    lbSelection->setObjectName(QStringLiteral("lbSelection"));
    layout->addWidget(lbSelection);

    auto *form = new QFormLayout;
    pName = new QLineEdit(panel);
    pName->setObjectName(QStringLiteral("pName"));
    form->addRow(QStringLiteral("Name:"), pName);
    pX = mmSpin(panel);
    pY = mmSpin(panel);
    pWidth = mmSpin(panel);
    pHeight = mmSpin(panel);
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

    layout->addWidget(new QLabel(QStringLiteral("Text:"), panel));
    pText = new QPlainTextEdit(panel);
    pText->setObjectName(QStringLiteral("pText"));
    pText->setTabChangesFocus(true);
    pText->setMaximumHeight(90);
    layout->addWidget(pText);
    layout->addWidget(new QLabel(QStringLiteral("Variablen (Doppelklick fügt ein):"), panel));
    pVariables = new QListWidget(panel);
    pVariables->setObjectName(QStringLiteral("pVariables"));
    pVariables->setMaximumHeight(130);
    layout->addWidget(pVariables);
    connect(pVariables, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *i) { insertVariable(i->text()); });

    auto *form2 = new QFormLayout;
    pField = new QLineEdit(panel);
    pField->setObjectName(QStringLiteral("pField"));
    form2->addRow(QStringLiteral("Datenfeld:"), pField);
    pFont = new QComboBox(panel);
    pFont->setObjectName(QStringLiteral("pFont"));
    pFont->setEditable(true);
    pFont->setInsertPolicy(QComboBox::NoInsert);
    // Arial first: the templates are written for it (served by a metric-compatible font here).
    pFont->addItem(QStringLiteral("Arial"));
    for (const QString &family : QFontDatabase::families())
        if (family != QLatin1String("Arial"))
            pFont->addItem(family);
    form2->addRow(QStringLiteral("Schrift:"), pFont);
    pFontSize = new QDoubleSpinBox(panel);
    pFontSize->setObjectName(QStringLiteral("pFontSize"));
    pFontSize->setRange(1, 200);
    pFontSize->setDecimals(1);
    pFontSize->setSuffix(QStringLiteral(" pt"));
    form2->addRow(QStringLiteral("Größe:"), pFontSize);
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
    form2->addRow(QString(), styles);
    pHAlign = new QComboBox(panel);
    pHAlign->setObjectName(QStringLiteral("pHAlign"));
    pHAlign->addItems({QStringLiteral("Links"), QStringLiteral("Zentriert"),
                       QStringLiteral("Rechts"), QStringLiteral("Blocksatz")});
    form2->addRow(QStringLiteral("Ausrichtung:"), pHAlign);
    pVAlign = new QComboBox(panel);
    pVAlign->setObjectName(QStringLiteral("pVAlign"));
    pVAlign->addItems({QStringLiteral("Oben"), QStringLiteral("Mitte"), QStringLiteral("Unten")});
    form2->addRow(QStringLiteral("Vertikal:"), pVAlign);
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
    form2->addRow(QStringLiteral("Rahmen:"), frames);
    pFrameWidth = mmSpin(panel, 10);
    pFrameWidth->setObjectName(QStringLiteral("pFrameWidth"));
    pFrameWidth->setDecimals(2);
    pFrameWidth->setSingleStep(0.1);
    form2->addRow(QStringLiteral("Rahmenbreite:"), pFrameWidth);
    pWordWrap = new QCheckBox(QStringLiteral("Zeilenumbruch"), panel);
    pWordWrap->setObjectName(QStringLiteral("pWordWrap"));
    pStretch = new QCheckBox(QStringLiteral("Mit dem Text wachsen"), panel);
    pStretch->setObjectName(QStringLiteral("pStretch"));
    pShrink = new QCheckBox(QStringLiteral("Schrift verkleinern, bis der Text passt"), panel);
    pShrink->setObjectName(QStringLiteral("pShrink"));
    form2->addRow(QString(), pWordWrap);
    form2->addRow(QString(), pStretch);
    form2->addRow(QString(), pShrink);
    pLineWidth = mmSpin(panel, 10);
    pLineWidth->setObjectName(QStringLiteral("pLineWidth"));
    pLineWidth->setDecimals(2);
    pLineWidth->setSingleStep(0.1);
    form2->addRow(QStringLiteral("Linienbreite:"), pLineWidth);
    pChecked = new QCheckBox(QStringLiteral("Angekreuzt"), panel);
    pChecked->setObjectName(QStringLiteral("pChecked"));
    form2->addRow(QString(), pChecked);
    pTag = new QSpinBox(panel);
    pTag->setObjectName(QStringLiteral("pTag"));
    pTag->setRange(0, 9999);
    pTag->setToolTip(QStringLiteral("Kästchen eines Bandes mit derselben Gruppe > 0 schließen "
                                    "einander aus"));
    form2->addRow(QStringLiteral("Gruppe:"), pTag);
    layout->addLayout(form2);
    layout->addStretch(1);

    auto *scroll = new QScrollArea(dock);
    scroll->setWidget(panel);
    scroll->setWidgetResizable(true);
    scroll->setMinimumWidth(300);
    dock->setWidget(scroll);
    addDockWidget(Qt::RightDockWidgetArea, dock);

    // Panel → model.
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
    auto geometry = [this](QDoubleSpinBox *s, const QString &key, double Item::*field) {
        connect(s, &QDoubleSpinBox::valueChanged, this, [this, key, field](double v) {
            applyToItem(key, [field, v](Item &i) { i.*field = v; });
        });
    };
    geometry(pX, QStringLiteral("x"), &Item::x);
    geometry(pY, QStringLiteral("y"), &Item::y);
    geometry(pWidth, QStringLiteral("w"), &Item::width);
    geometry(pHeight, QStringLiteral("h"), &Item::height);
    connect(pText, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = pText->toPlainText();
        applyToItem(QStringLiteral("text"), [t](Item &i) { i.text = t; });
    });
    connect(pField, &QLineEdit::textEdited, this, [this](const QString &t) {
        applyToItem(QStringLiteral("field"), [t](Item &i) { i.field = t.trimmed(); });
    });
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
    connect(pTag, &QSpinBox::valueChanged, this,
            [this](int v) { applyToItem(QStringLiteral("tag"), [v](Item &i) { i.tag = v; }); });
}

void Designer::applyToItem(const QString &key, const std::function<void(Item &)> &change)
{
    if (m_loadingPanel || m_model->selection().size() != 1)
        return;
    m_model->changeItem(m_model->selection().front(), change, key);
}

void Designer::loadPanel()
{
    m_loadingPanel = true;
    const QList<ItemRef> &sel = m_model->selection();
    const Item *it = sel.size() == 1 ? m_model->item(sel.front()) : nullptr;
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
    const bool framed = it && it->kind != ItemKind::Line && it->kind != ItemKind::Rectangle;
    const bool stroked = it && (it->kind == ItemKind::Line || it->kind == ItemKind::Rectangle);
    const bool check = it && it->kind == ItemKind::CheckBox;
    for (QWidget *w : std::initializer_list<QWidget *>{pName, pX, pY, pWidth, pHeight})
        w->setEnabled(it);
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

    const Item blank;
    const Item &i = it ? *it : blank;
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
    if (pFont->currentText() != i.font.family)
        pFont->setCurrentText(i.font.family);
    pFontSize->setValue(i.font.pointSize);
    pBold->setChecked(i.font.bold);
    pItalic->setChecked(i.font.italic);
    pUnderline->setChecked(i.font.underline);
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
    m_loadingPanel = false;
}

void Designer::updateActions()
{
    const bool hasBand = m_model->band(m_model->currentBand()) != nullptr;
    const bool hasSel = !m_model->selection().isEmpty();
    actUndo->setEnabled(m_model->canUndo());
    actCopy->setEnabled(hasSel);
    actDelete->setEnabled(hasSel);
    actPaste->setEnabled(hasBand && m_model->canPaste());
    for (QAction *a : {actText, actLine, actRect, actPicture, actCheckBox, actBarcode})
        a->setEnabled(hasBand);
    actBandEdit->setEnabled(hasBand);
    actBandDelete->setEnabled(hasBand);
}

void Designer::updatePages()
{
    const int n = int(m_model->document().pages.size());
    if (cbPage->count() != n) {
        cbPage->clear();
        for (int i = 1; i <= n; ++i)
            cbPage->addItem(QStringLiteral("Seite %1").arg(i));
    }
    cbPage->setCurrentIndex(m_model->currentPage());
    m_pageAction->setVisible(n > 1);
}

void Designer::updateTitle()
{
    const QString name = m_model->fileName().isEmpty() ? QStringLiteral("Neues Formular")
                                                       : QFileInfo(m_model->fileName()).fileName();
    setWindowTitle(QStringLiteral("Formular-Designer - %1[*]").arg(name));
    setWindowModified(m_model->isModified());
}

void Designer::setVariableNames(const QStringList &names)
{
    m_variables = names;
    pVariables->clear();
    pVariables->addItems(names);
}

void Designer::setSampleData(std::shared_ptr<DataSource> rows, ValueProvider provider)
{
    m_sampleRows = std::move(rows);
    m_sampleProvider = std::move(provider);
}

QString Designer::startFolder() const
{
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
    if (m_model->fileName().isEmpty())
        return saveAs();
    if (!reported([&] { m_model->save(m_model->fileName()); }))
        return false;
    updateTitle();
    return true;
}

bool Designer::saveAs()
{
    ui::FileDialogSpec dialogSpec;
    dialogSpec.title = QStringLiteral("Speichern unter");
    dialogSpec.directory = m_model->fileName().isEmpty() ? startFolder() : m_model->fileName();
    dialogSpec.filter = QStringLiteral("Formulare (*.fr3)");
    dialogSpec.defaultSuffix = QStringLiteral("fr3");
    QString f = ui::Ui().saveFileName(dialogSpec);
    if (f.isEmpty())
        return false;
    if (QFileInfo(f).suffix().isEmpty())
        f += QStringLiteral(".fr3");
    if (!reported([&] { m_model->save(f); }))
        return false;
    m_openDir = QFileInfo(f).absolutePath();
    updateTitle();
    return true;
}

bool Designer::askToSave()
{
    if (!m_model->isModified())
        return true;
    const QString name = m_model->fileName().isEmpty() ? QStringLiteral("Neues Formular")
                                                       : QFileInfo(m_model->fileName()).fileName();
    const int r = ui::Ui().askYesNoCancel(
        programName(),
        QStringLiteral(
            "Das Formular \"%1\" wurde geändert.\n\nMöchten Sie die Änderungen speichern?")
            .arg(name));
    if (r == ui::ResultYes)
        return save();
    return r == ui::ResultNo;
}

void Designer::closeEvent(QCloseEvent *event)
{
    if (!askToSave()) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_loop)
        m_loop->quit();
}

void Designer::exec()
{
    setWindowModality(Qt::ApplicationModal);
    showMaximized();
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
}

void Designer::insertItemAtBand(ItemKind kind)
{
    if (!m_model->band(m_model->currentBand()))
        return;
    m_model->insertItem(kind, m_model->currentBand(), QPointF(0, 0));
    m_canvas->setFocus();
}

void Designer::insertVariable(const QString &name)
{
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
    BandSettings s;
    s.kind = BandKind::MasterData;
    s.height = 10;
    BandDialog dlg(s, false, this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    const BandPath b = m_model->insertBand(dlg.settings());
    if (!b.isValid()) {
        ui::Ui().message(m_model->band(m_model->currentBand())
                             ? QStringLiteral("Unterbänder lassen sich höchstens %1 Ebenen tief "
                                              "schachteln.")
                                   .arg(kMaxChildBandDepth)
                             : QStringLiteral("Ein Unterband braucht ein Band, unter dem es steht. "
                                              "Bitte wählen Sie zuerst dieses Band aus."),
                         programName());
        return false;
    }
    return true;
}

bool Designer::editBandDialog(const BandPath &path)
{
    const Band *b = m_model->band(path);
    if (!b)
        return false;
    BandDialog dlg(BandSettings::of(*b), true, this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    return m_model->changeBand(path, dlg.settings());
}

bool Designer::pageSetupDialog()
{
    const auto &doc = m_model->document();
    PageSetupDialog dlg(PageSetup::of(doc.pages[std::size_t(m_model->currentPage())]), this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    return m_model->setPageSetup(dlg.setup());
}

bool Designer::insertPictureFromFile()
{
    if (!m_model->band(m_model->currentBand()))
        return false;
    ui::FileDialogSpec dialogSpec;
    dialogSpec.title = QStringLiteral("Bild einfügen");
    dialogSpec.directory = startFolder();
    dialogSpec.filter = QStringLiteral("Bilder (*.png *.jpg *.jpeg *.bmp)");
    const QString f = ui::Ui().openFileName(dialogSpec);
    if (f.isEmpty())
        return false;
    QFile file(f);
    QByteArray data;
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    if (QImage::fromData(data).isNull()) {
        ui::Ui().message(
            QStringLiteral("Die Datei \"%1\" ist kein lesbares Bild.").arg(QFileInfo(f).fileName()),
            programName());
        return false;
    }
    m_model->insertPicture(m_model->currentBand(), QPointF(0, 0), data);
    return true;
}

PreparedReport Designer::prepareSample() const
{
    std::shared_ptr<DataSource> rows = m_sampleRows ? m_sampleRows : std::make_shared<SampleRows>();
    // without a provider, each offered variable reads as its name and the row number
    const ValueProvider provider =
        m_sampleProvider ? m_sampleProvider : sampleVariables(m_variables, rows.get());
    return Engine::prepare(m_model->document(), rows.get(), provider);
}

void Designer::showPreview()
{
    PreparedReport prepared;
    if (!reported([&] { prepared = prepareSample(); }))
        return;
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("DesignerPreview"));
    dlg.setWindowTitle(QStringLiteral("Vorschau mit Musterdaten"));
    dlg.resize(900, std::max(600, height() - 60));
    auto *preview = new Preview(&dlg);
    preview->setObjectName(QStringLiteral("DesignerPreviewPages"));
    preview->setReport(std::move(prepared));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dlg);
    layout->addWidget(preview, 1);
    layout->addWidget(buttons);
    dlg.exec();
}

} // namespace report
