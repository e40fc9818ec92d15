#include "reports/DBPrint.h"

#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/os/Printers.h"
#include "platform/widgets/ScreenPlacement.h"
#include "reports/PrintFormular.h"
#include "reports/TemplateFiles.h"

#include <QDir>
#include <QHBoxLayout>
#include <QDialogButtonBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

TDBPrintFRM *DBPrintFRM = nullptr;

namespace {

constexpr int ImageRole = Qt::UserRole;
constexpr int PathRole = Qt::UserRole + 1;

const QString Wettkampfvorbereitung = QStringLiteral("Wettkampfvorbereitung");
const QString Urkunden = QStringLiteral("Urkunden");

// A sheet with lines of text: a list the program builds itself.
QIcon listImage()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 1.5, 11, 13));
    p.setPen(QPen(QColor(40, 70, 150), 1));
    for (int y = 4; y <= 12; y += 2)
        p.drawLine(QPointF(4.5, y + 0.5), QPointF(11.5, y + 0.5));
    return QIcon(pm);
}

} // namespace

TDBPrintFRM::TDBPrintFRM(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DBPrintFRM"));
    setWindowTitle(QStringLiteral(" Drucken"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint)
                   & ~Qt::WindowContextHelpButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    imlImages.set(imgGroup, style()->standardIcon(QStyle::SP_DirIcon));
    imlImages.set(imgList, listImage());
    imlImages.set(imgTemplate, style()->standardIcon(QStyle::SP_FileIcon));

    tvFormulare = new QTreeWidget(this);
    tvFormulare->setObjectName(QStringLiteral("tvFormulare"));
    tvFormulare->setHeaderHidden(true);
    tvFormulare->setColumnCount(1);
    tvFormulare->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvFormulare->setSelectionMode(QAbstractItemView::SingleSelection);
    tvFormulare->setRootIsDecorated(false);
    tvFormulare->setMouseTracking(true);
    tvFormulare->setAttribute(Qt::WA_Hover);
    tvFormulare->setIconSize(imlImages.size());
    // The tree always stays fully expanded: the user cannot fold a group away.
    tvFormulare->setItemsExpandable(false);
    tvFormulare->setExpandsOnDoubleClick(false);

    btnDrucker = new QPushButton(QStringLiteral("Drucker..."), this);
    btnDrucker->setObjectName(QStringLiteral("btnDrucker"));
    btnDrucker->setToolTip(QStringLiteral("Drucker einrichten"));
    btnDrucken = new QPushButton(QStringLiteral("&Drucken"), this);
    btnDrucken->setObjectName(QStringLiteral("btnDrucken"));
    btnDrucken->setToolTip(QStringLiteral("Ausdruck starten"));
    btnDrucken->setEnabled(false);
    btnSchliessen = new QPushButton(QStringLiteral("&Schließen"), this);
    btnSchliessen->setObjectName(QStringLiteral("btnSchliessen"));
    btnSchliessen->setToolTip(QStringLiteral("Fenster schließen"));
    btnSchliessen->setDefault(true);
    for (QPushButton *b : {btnDrucker, btnDrucken, btnSchliessen})
        b->setMinimumWidth(110);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(btnDrucker);
    buttons->addSpacing(16);
    buttons->addWidget(btnDrucken);
    buttons->addWidget(btnSchliessen);
    buttons->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(tvFormulare, 1);
    layout->addLayout(buttons);

    // The fixed groups and lists.
    nWettkampfvorbereitung = addNode(nullptr, Wettkampfvorbereitung, imgGroup);
    QTreeWidgetItem *lists = addNode(nullptr, QStringLiteral("Ergebnislisten"), imgGroup);
    for (const char *name :
         {"Ergebnisliste", "Ergebnisliste Einzeldisziplin", "Ergebnisliste Mehrkampf",
          "Ergebnisliste Mehrkampf (Kurzform)", "Leistungen Einzeldisziplin"})
        addNode(lists, QString::fromUtf8(name), imgList);
    nUrkunden = addNode(nullptr, Urkunden, imgGroup);
    QTreeWidgetItem *extra = addNode(nullptr, QStringLiteral("Zusatz"), imgGroup);
    addNode(extra, QStringLiteral("Auswertung DLV-Mehrkampfabzeichen"), imgList);

    setFixedSize(520, 440);

    connect(tvFormulare, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { nodeChosen(current); });
    connect(tvFormulare, &QTreeView::collapsed, tvFormulare, &QTreeView::expand);
    connect(btnDrucken, &QPushButton::clicked, this, &TDBPrintFRM::drucken);
    connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDrucker, &QPushButton::clicked, this, &TDBPrintFRM::chooseDefaultPrinter);
}

TDBPrintFRM::~TDBPrintFRM() = default;

int TDBPrintFRM::NodeImageOf(const QTreeWidgetItem *node)
{
    return node ? node->data(0, ImageRole).toInt() : -1;
}

QTreeWidgetItem *TDBPrintFRM::addNode(QTreeWidgetItem *parent, const QString &text, int image)
{
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvFormulare);
    node->setText(0, text);
    node->setIcon(0, imlImages.icon(image));
    node->setData(0, ImageRole, image);
    // A built-in list whose job the program does not have yet is shown but cannot be chosen.
    if (image == imgList && !PrintFormularAvailable(text))
        node->setFlags(node->flags() & ~Qt::ItemIsEnabled);
    return node;
}

void TDBPrintFRM::SetFormular(const QString &value)
{
    FFormular = value;
    btnDrucken->setEnabled(!value.isEmpty());
}

void TDBPrintFRM::addTemplatesOf(QTreeWidgetItem *group, const QString &folder)
{
    const QDir dir(folder);
    // The node shows the name without its ".fr3" and keeps the file's real name, so that
    // "Urkunde Sieger.zwei.fr3" is listed as "Urkunde Sieger.zwei" and handed on as itself.
    for (const QString &name : TemplateFileNames(folder))
        addNode(group, TemplateNodeText(name), imgTemplate)
            ->setData(0, PathRole, dir.filePath(name));
}

void TDBPrintFRM::addTemplates()
{
    for (QTreeWidgetItem *group : {nUrkunden, nWettkampfvorbereitung})
        for (int i = group->childCount() - 1; i >= 0; --i)
            if (NodeImageOf(group->child(i)) == imgTemplate)
                delete group->takeChild(i);
    // A missing folder simply gives no entries.
    const QString root = Prog ? Prog->TemplateDir() : QString();
    if (root.isEmpty())
        return;
    addTemplatesOf(nUrkunden, root + Urkunden + QLatin1Char('/'));
    addTemplatesOf(nWettkampfvorbereitung, root + Wettkampfvorbereitung + QLatin1Char('/'));
}

void TDBPrintFRM::nodeChosen(QTreeWidgetItem *node)
{
    // The first node of the tree and the groups with entries are no print forms; an empty group
    // is handed on under its own name, for which nothing runs.
    if (!node || node == tvFormulare->topLevelItem(0) || node->childCount() > 0) {
        SetFormular(QString());
        return;
    }
    if (NodeImageOf(node) == imgTemplate)
        SetFormular(QFileInfo(node->data(0, PathRole).toString()).fileName());
    else
        SetFormular(node->text(0));
}

void TDBPrintFRM::drucken()
{
    const QTreeWidgetItem *node = tvFormulare->currentItem();
    if (!node || node->childCount() > 0)
        return;
    Preview = true;
    accept();
}

void TDBPrintFRM::chooseDefaultPrinter()
{
    QPrinter printer;
    const QString preferred = os::programDefaultPrinter();
    if (!preferred.isEmpty())
        printer.setPrinterName(preferred);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    // This dialog only chooses the printer the next print goes to; nothing is printed here.
    if (auto *buttons = dialog.findChild<QDialogButtonBox *>())
        if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    if (dialog.exec() == QDialog::Accepted)
        SetDefaultPrinter(printer.printerName());
}

void TDBPrintFRM::prepare(const QString &aNodeText)
{
    SetFormular(QString());
    Preview = false;
    addTemplates();
    tvFormulare->expandAll();
    const QString start = aNodeText.isEmpty() ? Wettkampfvorbereitung : aNodeText;
    // The node after the last one of that text: for a group its first entry, so the group of the
    // last print job opens with its first entry chosen. An entry that cannot be chosen is passed.
    QTreeWidgetItem *target = nullptr;
    for (QTreeWidgetItemIterator it(tvFormulare); *it; ++it) {
        if ((*it)->text(0) != start)
            continue;
        QTreeWidgetItemIterator next(it);
        ++next;
        while (*next && !((*next)->flags() & Qt::ItemIsEnabled))
            ++next;
        if (*next)
            target = *next;
    }
    if (target) {
        tvFormulare->setCurrentItem(target);
        nodeChosen(target);
    }
    tvFormulare->setFocus();
}

bool TDBPrintFRM::execute(const QString &aNodeText)
{
    prepare(aNodeText);
    widgets::centreOnScreen(this,
                            parentWidget() ? parentWidget()->window()->frameGeometry() : QRect());
    const bool printed = exec() == QDialog::Accepted;
    return printed && !FFormular.isEmpty();
}
