/*
 * Implements the report model's lookup tables and helpers. Band and item kinds map to file keys
 * and German titles by linear scans of two arrays, and paper sizes map through switches. Page
 * geometry is derived from paper, orientation, margins and columns. Name lookups walk every page
 * and band tree depth first, and uniqueName builds on the collected names. Reading, resource
 * lookup and writing all report failure as ReportError with a German message.
 */
#include "platform/report/Document.h"

#include "platform/os/ImportFile.h"
#include "platform/os/Resources.h"
#include "platform/os/SafeWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace report {

QString unknownFormatMessage()
{
    return QStringLiteral("Das ausgewählte Formular hat ein unbekanntes Format.");
}

// The limit in MB comes from kMaxTemplateBytes by integer division: 8 * 1024 * 1024 bytes gives "8
// MB".
QString tooLargeMessage(const QString &fileName)
{
    return QStringLiteral("Das Formular \"%1\" ist zu groß. Ein Formular darf höchstens %2 MB groß "
                          "sein.")
        .arg(fileName)
        .arg(kMaxTemplateBytes / (1024 * 1024));
}

namespace {
struct BandKindName {
    BandKind kind;
    const char *key;
    const char *title;
};
// Each kind and key appears once, so the scans below match at most one entry; a kind absent from
// this table yields an empty key and title.
const BandKindName kBandKinds[] = {
    {BandKind::ReportTitle, "report-title", "Berichtstitel"},
    {BandKind::PageHeader, "page-header", "Seitenkopf"},
    {BandKind::ColumnHeader, "column-header", "Spaltenkopf"},
    {BandKind::GroupHeader, "group-header", "Gruppenkopf"},
    {BandKind::MasterData, "master-data", "Datenband"},
    {BandKind::Child, "child", "Unterband"},
    {BandKind::GroupFooter, "group-footer", "Gruppenfuß"},
    {BandKind::ColumnFooter, "column-footer", "Spaltenfuß"},
    {BandKind::ReportSummary, "report-summary", "Berichtsabschluss"},
    {BandKind::PageFooter, "page-footer", "Seitenfuß"},
    {BandKind::Overlay, "overlay", "Hintergrund"},
};
struct ItemKindName {
    ItemKind kind;
    const char *key;
    const char *title;
};
const ItemKindName kItemKinds[] = {
    {ItemKind::Text, "text", "Text"},
    {ItemKind::Line, "line", "Linie"},
    {ItemKind::Rectangle, "rect", "Rechteck"},
    {ItemKind::Picture, "picture", "Bild"},
    {ItemKind::CheckBox, "checkbox", "Kontrollkästchen"},
    {ItemKind::Barcode, "barcode", "Strichcode"},
};
} // namespace

// An empty string comes back for a kind not in the table.
QString bandKindKey(BandKind kind)
{
    for (const auto &b : kBandKinds)
        if (b.kind == kind)
            return QString::fromLatin1(b.key);
    return QString();
}

QString bandKindTitle(BandKind kind)
{
    for (const auto &b : kBandKinds)
        if (b.kind == kind)
            return QString::fromUtf8(b.title);
    return QString();
}

// Keys compare case-sensitively, unlike paperFromKey; *kind is written only on a match, so the
// caller's default survives an unknown key.
bool bandKindFromKey(const QString &key, BandKind *kind)
{
    for (const auto &b : kBandKinds)
        if (key == QLatin1String(b.key)) {
            *kind = b.kind;
            return true;
        }
    return false;
}

QString itemKindKey(ItemKind kind)
{
    for (const auto &i : kItemKinds)
        if (i.kind == kind)
            return QString::fromLatin1(i.key);
    return QString();
}

QString itemKindTitle(ItemKind kind)
{
    for (const auto &i : kItemKinds)
        if (i.kind == kind)
            return QString::fromUtf8(i.title);
    return QString();
}

QString paperKey(PaperSize paper)
{
    switch (paper) {
    case PaperSize::A4: return QStringLiteral("A4");
    case PaperSize::A5: return QStringLiteral("A5");
    case PaperSize::Letter: return QStringLiteral("Letter");
    }
    return QString();
}

// Matching ignores case, so "a4" and "LETTER" are accepted; *paper is written only on success.
bool paperFromKey(const QString &key, PaperSize *paper)
{
    for (PaperSize p : {PaperSize::A4, PaperSize::A5, PaperSize::Letter})
        if (key.compare(paperKey(p), Qt::CaseInsensitive) == 0) {
            *paper = p;
            return true;
        }
    return false;
}

QSizeF paperSizeMm(PaperSize paper)
{
    switch (paper) {
    case PaperSize::A4: return QSizeF(210, 297);
    case PaperSize::A5: return QSizeF(148, 210);
    case PaperSize::Letter: return QSizeF(215.9, 279.4);
    }
    // A value outside the three enumerators falls back to the A4 size.
    return QSizeF(210, 297);
}

// ---------------------------------------------------------------------------------------------

Item *Band::findItem(const QString &itemName)
{
    for (auto &i : items)
        if (i.name == itemName)
            return &i;
    return nullptr;
}

// The const overload reuses the non-const search through a cast and hands the result back as
// const.
const Item *Band::findItem(const QString &itemName) const
{
    return const_cast<Band *>(this)->findItem(itemName);
}

std::shared_ptr<const QImage> Item::decodedPicture() const
{
    // The decoded bytes are still held here, so no other bytes can have taken their place.
    if (decoded && !picture.isEmpty() && decodedFrom.constData() == picture.constData()
        && decodedFrom.size() == picture.size())
        return decoded;
    // Null means the bytes changed since reading, and the caller has to decode them itself.
    return nullptr;
}

QSizeF Page::sizeMm() const
{
    const QSizeF s = paperSizeMm(paper);
    // Landscape swaps width and height, so A4 becomes 297 x 210 mm.
    return orientation == Orientation::Portrait ? s : s.transposed();
}

double Page::printableWidth() const
{
    return sizeMm().width() - marginLeft - marginRight;
}

double Page::printableHeight() const
{
    return sizeMm().height() - marginTop - marginBottom;
}

double Page::columnWidth() const
{
    // A columns value below 1 counts as one column, so the division never uses zero or a negative
    // count. Example: A4 portrait, margins 10, two columns, gap 5 gives (190 - 5) / 2 = 92.5 mm.
    const int n = columns < 1 ? 1 : columns;
    return (printableWidth() - (n - 1) * columnGap) / n;
}

Document Document::createDefault()
{
    Document d;
    d.pages.emplace_back();
    return d;
}

namespace {
// Depth first: a band is checked before its children, and when names repeat, the first match in
// page and band order wins.
Band *findBandIn(std::vector<Band> &bands, const QString &name)
{
    for (auto &b : bands) {
        if (b.name == name)
            return &b;
        if (Band *c = findBandIn(b.children, name))
            return c;
    }
    return nullptr;
}

// A band's own items are searched before its child bands' items, then the next sibling band.
Item *findItemIn(std::vector<Band> &bands, const QString &name)
{
    for (auto &b : bands) {
        if (Item *i = b.findItem(name))
            return i;
        if (Item *i = findItemIn(b.children, name))
            return i;
    }
    return nullptr;
}

// Empty names are skipped, but repeated names are kept, so the list may hold a name more than
// once.
void collectNames(const std::vector<Band> &bands, QStringList &out)
{
    for (const auto &b : bands) {
        if (!b.name.isEmpty())
            out << b.name;
        for (const auto &i : b.items)
            if (!i.name.isEmpty())
                out << i.name;
        collectNames(b.children, out);
    }
}
} // namespace

Band *Document::findBand(const QString &name)
{
    for (auto &p : pages)
        if (Band *b = findBandIn(p.bands, name))
            return b;
    return nullptr;
}

const Band *Document::findBand(const QString &name) const
{
    return const_cast<Document *>(this)->findBand(name);
}

Item *Document::findItem(const QString &name)
{
    for (auto &p : pages)
        if (Item *i = findItemIn(p.bands, name))
            return i;
    return nullptr;
}

bool Document::hasObject(const QString &name) const
{
    // The whole name list is rebuilt on each call, so the cost grows with the size of the
    // document.
    return objectNames().contains(name);
}

QStringList Document::objectNames() const
{
    QStringList out;
    for (const auto &p : pages)
        collectNames(p.bands, out);
    return out;
}

QString Document::uniqueName(const QString &prefix) const
{
    const QStringList names = objectNames();
    const QSet<QString> used(names.begin(), names.end());
    // The loop always ends because only finitely many names are in use. With "Text1" and "Text2"
    // taken, prefix "Text" gives "Text3", and a gap such as a free "Text1" is filled first.
    for (int n = 1;; ++n) {
        const QString candidate = prefix + QString::number(n);
        if (!used.contains(candidate))
            return candidate;
    }
}

Document Document::load(const QString &fileName)
{
    // The file is looked at before it is opened: a FIFO would wait for a writer forever and a
    // link to a device would never end, and either may sit where a template is picked.
    QByteArray xml;
    try {
        xml = os::readImportFile(fileName, kMaxTemplateBytes);
    } catch (const platform::Error &e) {
        // After a failed read, the size is checked to tell an oversized template apart from other
        // errors, which get the platform message appended instead.
        const QFileInfo info(fileName);
        if (info.isFile() && info.size() > kMaxTemplateBytes)
            throw ReportError(tooLargeMessage(fileName));
        throw ReportError(
            QStringLiteral("Das Formular \"%1\" kann nicht gelesen werden.").arg(fileName)
            + QLatin1Char(' ') + e.message());
    }
    return fromXml(xml, fileName);
}

Document Document::fromResource(const QString &resourceName)
{
    const QString path = os::findResource(resourceName);
    QFile f(path);
    // A resource that cannot be found and one that cannot be opened both produce the same message.
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Das Formular \"%1\" ist im Programm nicht enthalten.")
                              .arg(resourceName));
    return fromXml(f.readAll(), resourceName);
}

void Document::save(const QString &fileName) const
{
    QString reason;
    // The reason filled in by the write is passed to withReason together with the message for the
    // exception.
    if (!os::writeFileSafely(fileName, toXml(), &reason))
        throw ReportError(os::withReason(
            QStringLiteral("Das Formular \"%1\" kann nicht gespeichert werden.").arg(fileName),
            reason));
}

} // namespace report
