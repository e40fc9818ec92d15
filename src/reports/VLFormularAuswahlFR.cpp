/*
 * A dialog for picking a template file from a tree of the folder RootDir. FillTree lists the
 * root's sub-folders and templates, giving each sub-folder a placeholder child so it shows an
 * arrow before it is read. FillFolder replaces a folder's children with its real content each time
 * the folder is expanded. Each node keeps its kind and path in item data roles, and nodeSelected
 * enables OK and records FileName only for template nodes. Execute fills the tree, opens every
 * node whose text equals the given text, runs modally, and clears FileName on cancel.
 */
#include "reports/VLFormularAuswahlFR.h"

#include "platform/os/Shell.h"
#include "platform/widgets/ModalWindow.h"
#include "reports/PreviewFR.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ScreenPlacement.h"
#include "reports/TemplateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

// The shared instance that ChooseAndEditTemplate hands to runModal.
TfrmVLFormularAuswahlFR *frmVLFormularAuswahlFR = nullptr;

namespace {

// Text of the placeholder child that lets a folder node show its expand arrow before the folder is
// read.
const QString KeinFormular = QStringLiteral("kein Formular installiert");
// Each node stores its image index, which is also its kind (folder, template, placeholder),
// together with the path of its folder or file.
constexpr int ImageRole = Qt::UserRole;
constexpr int PathRole = Qt::UserRole + 1;

// An empty sheet with a grey bar: nothing to choose here. A folder not opened yet shows it paler.
QIcon placeholderImage(bool pale)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(pale ? 0.5 : 1.0);
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(3.5, 1.5, 9, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 60, 50));
    p.drawRect(QRectF(5, 7, 6, 2));
    return QIcon(pm);
}

// Sub-folders sorted by name without regard to letter case, as the tree lists them.
QStringList subFolders(const QString &folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

} // namespace

TfrmVLFormularAuswahlFR::TfrmVLFormularAuswahlFR(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVLFormularAuswahlFR"));
    setWindowTitle(QStringLiteral("Formular auswählen"));
    setMinimumSize(500, 400);
    setMaximumWidth(508);
    resize(504, 460);

    // These indexes are what ImageRole holds; NodeImageOf compares against them to tell the kinds
    // of node apart.
    imlImages.set(imgFolder, style()->standardIcon(QStyle::SP_DirIcon));
    imlImages.set(imgPlaceholderClosed, placeholderImage(true));
    imlImages.set(imgPlaceholder, placeholderImage(false));
    imlImages.set(imgTemplate, style()->standardIcon(QStyle::SP_FileIcon));

    tvFormulare = new QTreeWidget(this);
    tvFormulare->setObjectName(QStringLiteral("tvFormulare"));
    tvFormulare->setHeaderHidden(true);
    tvFormulare->setColumnCount(1);
    tvFormulare->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvFormulare->setSelectionMode(QAbstractItemView::SingleSelection);
    // The arrows show which nodes are folders and open them with the mouse.
    tvFormulare->setRootIsDecorated(true);
    // A double-click must not close again the folder its first click opened.
    tvFormulare->setExpandsOnDoubleClick(false);
    tvFormulare->setMouseTracking(true);
    tvFormulare->setAttribute(Qt::WA_Hover);
    tvFormulare->setIconSize(imlImages.size());

    btFormularordner = new QPushButton(QStringLiteral("Formularordner öffnen"), this);
    btFormularordner->setObjectName(QStringLiteral("btFormularordner"));
    btFormularordner->setToolTip(QStringLiteral(
        "Formularordner im Dateimanager öffnen\nIn diesem Ordner sind die Formulare gespeichert.\n\n"
        "(nur für erfahrene Anwender sinnvoll)"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setToolTip(QStringLiteral("Zeugnisformular auswählen"));
    btnOK->setDefault(true);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btFormularordner);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbbrechen);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tvFormulare, 1);
    layout->addLayout(buttons);

    // Each expansion reads the folder again through FillFolder.
    connect(tvFormulare, &QTreeWidget::itemExpanded, this, &TfrmVLFormularAuswahlFR::FillFolder);
    // The selection, not the current node: the tree makes its first node current on getting
    // the focus, which is no choice of the user's.
    connect(tvFormulare, &QTreeWidget::itemSelectionChanged, this,
            [this] { nodeSelected(tvFormulare->selectedItems().value(0)); });
    // A click on a folder that was closed again with its arrow opens it once more.
    connect(tvFormulare, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) {
        if (NodeImageOf(node) == imgFolder && !node->isExpanded())
            node->setExpanded(true);
    });
    connect(tvFormulare, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *node) { nodeActivated(node); });
    // The filter takes Return and Enter on the tree, so on a folder they open it instead of
    // pressing the default OK button.
    tvFormulare->installEventFilter(this);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    // Opens the RootDir current at the time of the click.
    connect(btFormularordner, &QPushButton::clicked, this, [this] { os::openFolder(RootDir); });
}

TfrmVLFormularAuswahlFR::~TfrmVLFormularAuswahlFR() = default;

int TfrmVLFormularAuswahlFR::NodeImageOf(const QTreeWidgetItem *node)
{
    // -1 when there is no node.
    return node ? node->data(0, ImageRole).toInt() : -1;
}

QTreeWidgetItem *TfrmVLFormularAuswahlFR::addNode(QTreeWidgetItem *parent, const QString &text,
                                                  int image, const QString &path)
{
    // Without a parent, the node goes to the tree's top level.
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvFormulare);
    node->setText(0, text);
    node->setIcon(0, imlImages.icon(image));
    node->setData(0, ImageRole, image);
    node->setData(0, PathRole, path);
    return node;
}

void TfrmVLFormularAuswahlFR::addFolderContent(QTreeWidgetItem *parent, const QString &folder,
                                               int placeholderImage)
{
    // Folders come first, then templates, each sorted ignoring case. Every sub-folder gets a
    // placeholder child, so its arrow shows before it is read.
    const QDir dir(folder);
    for (const QString &name : subFolders(folder)) {
        QTreeWidgetItem *sub = addNode(parent, name, imgFolder, dir.filePath(name));
        addNode(sub, KeinFormular, placeholderImage);
    }
    // The node shows the name without its extension but keeps the file's real path, so that
    // "Urkunde.alt.fr3" is listed as "Urkunde.alt" and chosen as itself.
    for (const QString &name : TemplateFileNames(folder))
        addNode(parent, TemplateNodeText(name), imgTemplate, dir.filePath(name));
}

void TfrmVLFormularAuswahlFR::FillTree()
{
    // The member itself is changed, so RootDir keeps the trailing slash afterwards.
    if (!RootDir.isEmpty() && !RootDir.endsWith(QLatin1Char('/')))
        RootDir += QLatin1Char('/');
    tvFormulare->clear();
    // A missing root leaves the tree empty; Execute has already warned the user.
    if (RootDir.isEmpty() || !QFileInfo(RootDir).isDir())
        return;
    addFolderContent(nullptr, RootDir, imgPlaceholder);
}

void TfrmVLFormularAuswahlFR::FillFolder(QTreeWidgetItem *node)
{
    // Only folder nodes are filled; placeholders and templates are ignored.
    if (!node || NodeImageOf(node) != imgFolder)
        return;
    // Drawing is off while the children are swapped, so the tree is not drawn with the folder half
    // filled.
    tvFormulare->setUpdatesEnabled(false);
    // A folder's content is read anew every time it is opened.
    qDeleteAll(node->takeChildren());
    // Sub-folders found now get the paler placeholder, marking them as not opened yet.
    addFolderContent(node, node->data(0, PathRole).toString(), imgPlaceholderClosed);
    if (node->childCount() == 0)
        addNode(node, KeinFormular, imgPlaceholder);
    tvFormulare->setUpdatesEnabled(true);
}

void TfrmVLFormularAuswahlFR::nodeSelected(QTreeWidgetItem *node)
{
    // Selecting a folder opens it.
    if (node && node->childCount() > 0 && !node->isExpanded())
        node->setExpanded(true);
    const bool isTemplate = NodeImageOf(node) == imgTemplate;
    // OK is enabled only for templates. FileName keeps the last template chosen, even when a
    // folder is selected afterwards.
    btnOK->setEnabled(isTemplate);
    if (isTemplate)
        FileName = node->data(0, PathRole).toString();
}

void TfrmVLFormularAuswahlFR::nodeActivated(QTreeWidgetItem *node)
{
    // Used for a double-click and for Return: a folder opens, a template is chosen and closes the
    // dialog, and a placeholder does nothing.
    const int image = NodeImageOf(node);
    if (image == imgFolder) {
        node->setExpanded(true);
    } else if (image == imgTemplate) {
        // Called first, so FileName holds this node's path before accept.
        nodeSelected(node);
        accept();
    }
}

bool TfrmVLFormularAuswahlFR::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tvFormulare && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Only Return and Enter are consumed here; all other keys reach the tree as usual.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            nodeActivated(tvFormulare->currentItem());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmVLFormularAuswahlFR::Execute(const QString &aNodeText)
{
    // OK stays off until a template is selected.
    btnOK->setEnabled(false);
    FFormular = aNodeText;
    // Only a warning: the dialog still opens, with an empty tree.
    if (!QFileInfo(RootDir).isDir()) {
        ui::Ui().beep();
        ui::Ui().message(QStringLiteral("Fehler 202:\nDer ausgewählte Formularordner wurde nicht "
                                        "gefunden.\nBitte kontrollieren Sie die Eintragungen unter "
                                        "\"Programmeinstellungen\" oder die Netzwerkverbindung."));
    }
    FillTree();
    // The matching nodes are found before any is opened: opening a folder deletes its
    // placeholder children and adds its real ones, which are not looked at.
    QList<QTreeWidgetItem *> matches;
    for (QTreeWidgetItemIterator it(tvFormulare); *it; ++it)
        if ((*it)->text(0) == FFormular)
            matches << *it;
    for (QTreeWidgetItem *node : matches) {
        // Each match becomes current in turn, so the last match is the one that stays current.
        tvFormulare->setCurrentItem(node);
        if (node->childCount() > 0)
            node->setExpanded(true);
    }
    tvFormulare->setFocus();
    widgets::centreOnScreen(this,
                            parentWidget() ? parentWidget()->window()->frameGeometry() : QRect());
    const bool confirmed = exec() == QDialog::Accepted;
    if (!confirmed)
        FileName.clear();
    return confirmed;
}

void TfrmVLFormularAuswahlFR::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing starts at the top of the tree, whatever node Execute made current.
    tvFormulare->scrollToTop();
}

QString ChooseAndEditTemplate(QWidget *parent, const QString &rootDir)
{
    const QString file =
        widgets::runModal(frmVLFormularAuswahlFR, parent, [&rootDir](TfrmVLFormularAuswahlFR &w) {
            w.RootDir = rootDir;
            // RootDir is set first because Execute reads it; no node text is passed.
            return w.Execute(QString()) ? w.FileName : QString();
        });
    const QFileInfo chosen(file);
    // The choice is checked again: it must still be an existing file with the suffix fr3 in any
    // case, otherwise nothing is edited and an empty text is returned.
    if (file.isEmpty() || !chosen.isFile() || chosen.suffix().toLower() != QLatin1String("fr3"))
        return QString();
    // The template is edited in the preview window, and its path is returned afterwards.
    widgets::runModal(frmPreviewFR, parent, [&file](TfrmPreviewFR &w) { w.executeEdit(file); });
    return file;
}
