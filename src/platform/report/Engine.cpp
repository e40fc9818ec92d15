/*
 * Turns a report template, made of pages of bands that hold items, plus an optional row source
 * into prepared pages of positioned items, and offers small edits on those pages afterwards.
 * Engine::prepare builds a Preparer whose run() walks each template page. It sorts the page's
 * bands into furniture (page and column headers and footers, overlays, titles) and an ordered list
 * of sections, then flows the sections down columns and pages, calling newPage or nextColumnOrPage
 * when a band does not fit. Bracketed names in texts are resolved by expandText through the
 * caller's provider or the system values. The total page count is written as a private-use mark
 * and replaced once run() knows how many pages were made.
 */
#include "platform/report/Engine.h"

#include "platform/report/TextMeasure.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <algorithm>

namespace report {

namespace {
// Stands for the total page count until the layout is complete.
const QChar kTotalPagesMark(0xE000);
} // namespace

// ---------------------------------------------------------------------------------------------
// Prepared items

PreparedItem PreparedItem::fromTemplate(const Item &it)
{
    // Copies only styling and behaviour fields; rect, text, picture and bandInstance are left for
    // emitBand, which sets them for each placement.
    PreparedItem p;
    p.kind = it.kind;
    p.name = it.name;
    p.font = it.font;
    p.hAlign = it.hAlign;
    p.vAlign = it.vAlign;
    p.wordWrap = it.wordWrap;
    p.shrinkToFit = it.shrinkToFit;
    p.color = it.color;
    p.fill = it.fill;
    p.frame = it.frame;
    p.lineWidth = it.lineWidth;
    p.keepAspect = it.keepAspect;
    p.checked = it.checked;
    p.tag = it.tag;
    p.showText = it.showText;
    return p;
}

// ---------------------------------------------------------------------------------------------
// Data

QVariant TableSource::field(int row, const QString &column) const
{
    // A row out of range gives a null QVariant, as does an unknown column.
    if (row < 0 || row >= rowCount())
        return QVariant();
    // Column names match without regard to case and the first match wins; a row shorter than the
    // column list gives a null value for its missing cells.
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].compare(column, Qt::CaseInsensitive) == 0)
            return c < m_rows[size_t(row)].size() ? m_rows[size_t(row)][c] : QVariant();
    return QVariant();
}

// ---------------------------------------------------------------------------------------------
// Expressions

QString expandText(const QString &text, const ValueProvider &provider, const SystemValues &sys,
                   bool *usesTotalPages)
{
    // Text without any opening bracket is returned unchanged.
    if (!text.contains(QLatin1Char('[')))
        return text;
    QString out;
    out.reserve(text.size());
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('[')) {
            out += c;
            continue;
        }
        // "[[" escapes a literal "["; splitBand relies on this to print text parts without
        // resolving them again. A lone "]" passes through as plain text.
        if (i + 1 < n && text[i + 1] == QLatin1Char('[')) {
            out += QLatin1Char('[');
            ++i;
            continue;
        }
        // The first closing bracket ends the name, so "[a]b]" gives the value of "a" followed by
        // the plain text "b]".
        const int close = int(text.indexOf(QLatin1Char(']'), i + 1));
        if (close < 0) { // an open bracket without its end prints as written
            out += text.mid(i);
            break;
        }
        // The name is trimmed, so "[ Total ]" looks up "Total".
        const QString name = text.mid(i + 1, close - i - 1).trimmed();
        i = close;
        // The provider is asked first, so it can override the system names; any total-pages mark
        // in its answer is removed so it is never patched later.
        std::optional<QString> value;
        if (provider)
            value = provider(name);
        if (value) {
            QString v = *value;
            v.remove(kTotalPagesMark);
            out += v;
            continue;
        }
        // System names match case-sensitively, each in two spellings.
        if (name == QLatin1String("PAGE#") || name == QLatin1String("Page"))
            out += QString::number(sys.page);
        else if (name == QLatin1String("TOTALPAGES#") || name == QLatin1String("TotalPages")) {
            // A negative totalPages means the count is not known yet; the mark is written instead,
            // and the caller is told through usesTotalPages so it can replace the mark after
            // layout.
            if (sys.totalPages >= 0)
                out += QString::number(sys.totalPages);
            else {
                out += kTotalPagesMark;
                if (usesTotalPages)
                    *usesTotalPages = true;
            }
        } else if (name == QLatin1String("LINE#"))
            out += QString::number(sys.line);
        // anything else is empty
    }
    return out;
}

// False for empty or whitespace-only text, for "0" and for "false" in any case; every other text,
// "no" or "0.0" included, counts as true.
bool isTrueText(const QString &value)
{
    const QString v = value.trimmed();
    return !v.isEmpty() && v != QLatin1String("0")
           && v.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

// One leading "!" inverts the result. The rest is expanded as text, so "![Paid]" holds when Paid
// expands to "", "0" or "false"; a condition without brackets is constant and holds whenever it is
// non-empty.
bool conditionHolds(const QString &condition, const std::function<QString(const QString &)> &expand)
{
    QString c = condition.trimmed();
    const bool negated = c.startsWith(QLatin1Char('!'));
    if (negated)
        c = c.mid(1);
    return isTrueText(expand(c)) != negated;
}

// ---------------------------------------------------------------------------------------------
// Operations on prepared pages

bool deletePage(PreparedReport &report, int pageIndex)
{
    // Indices out of range return false and leave the modified flag as it was.
    if (pageIndex < 0 || pageIndex >= report.pageCount())
        return false;
    report.pages.erase(report.pages.begin() + pageIndex);
    report.modified = true;
    return true;
}

// Searches from the last item backwards so the item emitted last wins where rects overlap; only
// text and check-box items can be hit. The rect is normalized so a negative size still contains
// points. Returns -1 when nothing is hit.
int itemAt(const PreparedPage &page, const QPointF &mm)
{
    for (int i = int(page.items.size()) - 1; i >= 0; --i) {
        const PreparedItem &it = page.items[size_t(i)];
        if (it.kind != ItemKind::Text && it.kind != ItemKind::CheckBox)
            continue;
        if (it.rect.normalized().contains(mm))
            return i;
    }
    return -1;
}

namespace {

// The item of a prepared page of the given kind; nullptr for an index out of range or another kind.
PreparedItem *preparedItem(PreparedReport &report, int pageIndex, int itemIndex, ItemKind kind)
{
    if (pageIndex < 0 || pageIndex >= report.pageCount())
        return nullptr;
    PreparedPage &page = report.pages[size_t(pageIndex)];
    if (itemIndex < 0 || itemIndex >= int(page.items.size()))
        return nullptr;
    PreparedItem &it = page.items[size_t(itemIndex)];
    return it.kind == kind ? &it : nullptr;
}

} // namespace

// A positive tag makes the check boxes of the same band placement and tag act as a radio group:
// all are cleared, then this one gets the inverse of its old state, so clicking the checked member
// leaves the whole group unchecked. With a tag of 0 or less the box toggles alone.
bool toggleCheckBox(PreparedReport &report, int pageIndex, int itemIndex)
{
    PreparedItem *found = preparedItem(report, pageIndex, itemIndex, ItemKind::CheckBox);
    if (!found)
        return false;
    PreparedItem &box = *found;
    PreparedPage &page = report.pages[size_t(pageIndex)];
    const bool was = box.checked;
    if (box.tag > 0)
        for (PreparedItem &other : page.items)
            if (other.kind == ItemKind::CheckBox && other.bandInstance == box.bandInstance
                && other.tag == box.tag)
                other.checked = false;
    box.checked = !was;
    report.modified = true;
    return true;
}

// Only text items take new text; it is stored as given, with no bracket expansion.
bool setItemText(PreparedReport &report, int pageIndex, int itemIndex, const QString &text)
{
    PreparedItem *it = preparedItem(report, pageIndex, itemIndex, ItemKind::Text);
    if (!it)
        return false;
    it->text = text;
    report.modified = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Measuring

double Engine::measureTextHeight(const QString &text, const Font &font, double widthMm,
                                 bool wordWrap)
{
    // Horizontal padding comes off both sides before layout, with at least 1 mm left so very
    // narrow boxes still lay out; vertical padding is then added back on both sides.
    QTextLayout layout;
    const double inner = std::max(1.0, widthMm - 2 * detail::kTextPadX);
    const double h = detail::layoutText(layout, text, detail::qfontFor(font),
                                        detail::mmToRef(inner), wordWrap, HAlign::Left);
    return detail::refToMm(h) + 2 * detail::kTextPadY;
}

double Engine::measureTextWidth(const QString &text, const Font &font)
{
    // Lays the text out as one unwrapped line in a 1000 mm box and returns its natural width plus
    // horizontal padding on both sides.
    QTextLayout layout;
    double natural = 0;
    detail::layoutText(layout, text, detail::qfontFor(font), detail::mmToRef(1000), false,
                       HAlign::Left, &natural);
    return detail::refToMm(natural) + 2 * detail::kTextPadX;
}

// ---------------------------------------------------------------------------------------------
// Binding

namespace {
// Result of a name search: the band with the name, or the fact that an item carries it.
struct Found {
    const Band *band = nullptr;
    bool isItem = false;
};

// Searches depth-first and stops at the first hit: a band's own name is checked before its items,
// and its items before its children.
void findNamed(const std::vector<Band> &bands, const QString &name, Found &found)
{
    for (const Band &b : bands) {
        if (found.band || found.isItem)
            return;
        if (b.name == name) {
            found.band = &b;
            return;
        }
        for (const Item &i : b.items)
            if (i.name == name) {
                found.isItem = true;
                return;
            }
        findNamed(b.children, name, found);
    }
}
} // namespace

// Names are tried in order and the first naming a master-data band is bound. A name that belongs
// to an item or to a band of another kind throws ReportError rather than trying later names, while
// a name found nowhere moves on to the next. Returns nullptr when no name matches.
const Band *Engine::boundBand(const Document &doc, const QStringList &names)
{
    for (const QString &name : names) {
        Found found;
        // One Found is shared across all template pages, so the first page holding the name
        // decides.
        for (const Page &p : doc.pages)
            findNamed(p.bands, name, found);
        if (found.isItem || (found.band && found.band->kind != BandKind::MasterData))
            throw ReportError(
                QStringLiteral("Das Objekt \"%1\" im Formular ist kein Datenband.").arg(name));
        if (found.band)
            return found.band;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Preparing

namespace {

// Dates and date-times print day first, floating values with up to 15 significant digits in the
// default locale, and booleans as the German words for yes and no; other types use QVariant's own
// conversion.
QString fieldText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    case QMetaType::Double:
    case QMetaType::Float: return QLocale().toString(v.toDouble(), 'g', 15);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("Ja") : QStringLiteral("Nein");
    default: return v.toString();
    }
}

// A unit of body flow: either a band printed once, or a master-data band with the group headers
// that precede it and the group footers that follow it on the template page.
struct Section {
    enum Kind { Single, Data } kind = Single;
    const Band *band = nullptr;        // Single: the band; Data: the master band
    std::vector<const Band *> headers; // outer first
    std::vector<const Band *> footers; // inner first
    // True only for the band chosen by boundBand; only that section iterates over rows.
    bool bound = false;
};

// Lays out one report. All position state lives in its members, and run() moves the result out, so
// each Preparer is used for a single run.
class Preparer {
public:
    Preparer(const Document &doc, DataSource *data, const ValueProvider &provider,
             const PrepareOptions &options)
        : m_doc(doc), m_data(data), m_provider(provider), m_options(options)
    {}

    PreparedReport run()
    {
        // When no band is bound, the source is set to its first row so anything reading the
        // source's current row sees row 0.
        m_bound = Engine::boundBand(m_doc, m_options.dataBandNames);
        m_rows = m_data ? m_data->rowCount() : 0;
        if (!m_bound && m_data && m_rows > 0)
            m_data->setCurrentRow(0);
        for (const Page &p : m_doc.pages)
            runPage(p);
        // The last page has not had its footers yet; passing true lets a page footer kept off the
        // last page be skipped.
        if (m_cur >= 0)
            finishPage(true);
        // Total pages are known now.
        const QString total = QString::number(m_out.pageCount());
        // Each entry is the (page, item) index recorded by emitBand. The header removal below has
        // to come after this, because erasing items would shift the recorded indices.
        for (auto [pg, idx] : m_totalPending) {
            QString &t = m_out.pages[size_t(pg)].items[size_t(idx)].text;
            t.replace(kTotalPagesMark, total);
        }
        // Only now is the last page known: a page header that stays off it is taken away again.
        if (m_lastHeader.band && !m_lastHeader.band->printOnLastPage
            && m_lastHeader.page == m_cur) {
            auto &items = m_out.pages[size_t(m_cur)].items;
            items.erase(items.begin() + m_lastHeader.begin, items.begin() + m_lastHeader.end);
        }
        // Moving out m_out leaves this Preparer empty.
        return std::move(m_out);
    }

private:
    const Document &m_doc;
    DataSource *m_data;
    const ValueProvider &m_provider;
    const PrepareOptions &m_options;
    const Band *m_bound = nullptr;
    int m_rows = 0;

    PreparedReport m_out;
    const Page *m_page = nullptr;
    int m_cur = -1;      // index of the current prepared page
    double m_y = 0;      // next free position, mm from the page top
    double m_colTop = 0; // where the columns begin on this page
    double m_limit = 0;  // lowest position bands may reach
    int m_column = 0;
    bool m_pageHasBody = false;
    // Raised on every emitBand call, so all items of one placement share a number; toggleCheckBox
    // groups radio boxes by it.
    int m_bandInstance = 0;
    // Stays -1 until runData sets a row, so item fields read as empty before that.
    int m_row = -1;
    int m_line = 0;
    // True while newPage places overlays, headers and titles; placeBand checks it so those
    // placements never start another page.
    bool m_inNewPage = false;
    bool m_pageFinished = false;
    bool m_columnFresh = true;                 // nothing but repeated headers in this column yet
    std::vector<const Band *> m_activeHeaders; // headers of the groups being printed
    // Page and item indices of texts whose total-pages mark run() must replace.
    std::vector<std::pair<int, int>> m_totalPending;
    struct HeaderSpan {
        const Band *band = nullptr;
        int page = -1;
        qsizetype begin = 0, end = 0;
    } m_lastHeader; // the page header items of the latest page
    // Pictures decoded while preparing, keyed by template item so repeated placements share one
    // image.
    QHash<const Item *, std::shared_ptr<const QImage>> m_pictures;

    const Band *m_pageHeader = nullptr;
    const Band *m_pageFooter = nullptr;
    const Band *m_columnHeader = nullptr;
    const Band *m_columnFooter = nullptr;
    std::vector<const Band *> m_overlays;
    std::vector<const Band *> m_titles; // report titles still to print on the next new page

    // Page numbers are 1-based: m_cur is 0 on the first prepared page.
    PrintContext context() const
    {
        PrintContext c;
        c.row = m_row;
        c.line = m_line;
        c.page = m_cur + 1;
        c.data = m_data;
        return c;
    }

    SystemValues sys() const
    {
        SystemValues s;
        s.page = m_cur + 1;
        s.line = m_line;
        return s;
    }

    QString evalText(const QString &t, bool *usesTotal = nullptr) const
    {
        return expandText(t, m_provider, sys(), usesTotal);
    }

    // False for a hidden band or one whose printIf condition fails.
    bool printable(const Band &b) const
    {
        if (!b.visible)
            return false;
        return holds(b.printIf);
    }

    // An empty condition always holds.
    bool holds(const QString &condition) const
    {
        return condition.isEmpty()
               || conditionHolds(condition, [this](const QString &t) { return evalText(t); });
    }

    // Columns run left to right from the left margin. With margin 10, width 60 and gap 5, the
    // column at index 1 starts at 10 + 1 * 65 = 75 mm.
    double columnX() const
    {
        return m_page->marginLeft + m_column * (m_page->columnWidth() + m_page->columnGap);
    }

    // These bands span the page from the left margin instead of sitting in the current column.
    static bool fullWidth(const Band &b)
    {
        switch (b.kind) {
        case BandKind::ReportTitle:
        case BandKind::ReportSummary:
        case BandKind::PageHeader:
        case BandKind::PageFooter:
        case BandKind::Overlay: return true;
        default: return false;
        }
    }

    void runPage(const Page &p)
    {
        // The previous template page ends with its own footer.
        if (m_cur >= 0) {
            finishPage(false);
            m_pageFinished = true;
        }
        m_page = &p;
        // Furniture and titles belong to one template page; a later template page without them
        // prints none.
        m_pageHeader = m_pageFooter = m_columnHeader = m_columnFooter = nullptr;
        m_overlays.clear();
        m_titles.clear();
        std::vector<Section> sections;
        std::vector<const Band *> pendingHeaders;
        Section *lastData = nullptr;
        // Bands are classified in template order. Group headers collect until the next master-data
        // band, which takes them as its headers; group footers attach to the latest data section,
        // and a report summary ends that, so footers after a summary are dropped.
        for (const Band &b : p.bands) {
            switch (b.kind) {
            case BandKind::PageHeader: m_pageHeader = &b; break;
            case BandKind::PageFooter: m_pageFooter = &b; break;
            case BandKind::ColumnHeader: m_columnHeader = &b; break;
            case BandKind::ColumnFooter: m_columnFooter = &b; break;
            case BandKind::Overlay: m_overlays.push_back(&b); break;
            case BandKind::GroupHeader: pendingHeaders.push_back(&b); break;
            case BandKind::GroupFooter:
                if (lastData)
                    lastData->footers.push_back(&b);
                break;
            case BandKind::MasterData: {
                Section s;
                s.kind = Section::Data;
                s.band = &b;
                s.headers = pendingHeaders;
                s.bound = (&b == m_bound);
                pendingHeaders.clear();
                sections.push_back(s);
                lastData = &sections.back();
                break;
            }
            case BandKind::Child: break; // only inside bands
            case BandKind::ReportTitle: m_titles.push_back(&b); break;
            case BandKind::ReportSummary: {
                Section s;
                s.band = &b;
                sections.push_back(s);
                lastData = nullptr;
                break;
            }
            }
        }
        // The page is opened before any section, so overlays, header and titles print even when
        // the template page has no sections.
        newPage();
        for (const Section &s : sections) {
            if (s.kind == Section::Single)
                placeBand(*s.band);
            else if (s.bound)
                runData(s);
            else
                placeBand(*s.band); // an unbound data band prints once
        }
    }

    // A condition without brackets is read as a column name on the current row; one with brackets
    // is expanded as text. An empty condition gives the same empty key on every row, so that group
    // breaks only at the first row.
    QString groupKey(const Band &h) const
    {
        const QString c = h.condition.trimmed();
        if (c.isEmpty())
            return QString();
        if (!c.contains(QLatin1Char('[')))
            return m_data ? fieldText(m_data->field(m_row, c)) : QString();
        return evalText(c);
    }

    void runData(const Section &s)
    {
        const int nGroups = int(s.headers.size());
        // Group values per row, evaluated before printing so that group sizes are known.
        std::vector<std::vector<QString>> keys(size_t(m_rows),
                                               std::vector<QString>(static_cast<size_t>(nGroups)));
        // Skipped when there are no groups; a positive m_rows implies a data source.
        for (int r = 0; r < m_rows && nGroups > 0; ++r) {
            m_row = r;
            m_data->setCurrentRow(r);
            for (int g = 0; g < nGroups; ++g)
                keys[size_t(r)][size_t(g)] = groupKey(*s.headers[size_t(g)]);
        }
        // First changed level per row (0 for the first row, nGroups for none).
        std::vector<int> breakLevel(size_t(m_rows), nGroups);
        // Example: keys (A,x), (A,y), (B,y) give break levels 0, 1, 0; a row that changes no key
        // keeps nGroups.
        for (int r = 0; r < m_rows; ++r) {
            if (r == 0) {
                breakLevel[0] = 0;
                continue;
            }
            for (int g = 0; g < nGroups; ++g)
                if (keys[size_t(r)][size_t(g)] != keys[size_t(r - 1)][size_t(g)]) {
                    breakLevel[size_t(r)] = g;
                    break;
                }
        }
        // Counts rows from startRow until a row breaks at this level or an outer one; with levels
        // 0, 1, 0, groupSize(0, 0) is 2 and groupSize(0, 1) is 1.
        auto groupSize = [&](int startRow, int level) {
            int n = 1;
            for (int r = startRow + 1; r < m_rows && breakLevel[size_t(r)] > level; ++r)
                ++n;
            return n;
        };
        // Row where the current group of each level began, set as its header is reached and used
        // to size the group when its footer prints.
        std::vector<int> groupStart(size_t(nGroups), 0);

        // Prints footers innermost first down to level downTo, with the source on the group's last
        // row so footers show its values. With two groups level 1 uses footers[0]; a level with no
        // listed footer prints none.
        auto printFooters = [&](int downTo, int lastRow) {
            m_row = lastRow;
            m_data->setCurrentRow(lastRow);
            for (int g = nGroups - 1; g >= downTo; --g) {
                const int fi = nGroups - 1 - g; // footers are listed inner first
                if (fi < int(s.footers.size())) {
                    const Band &f = *s.footers[size_t(fi)];
                    if (!(f.hideIfSingleRow && groupSize(groupStart[size_t(g)], g) == 1))
                        placeBand(f);
                }
            }
        };

        m_activeHeaders.clear();
        for (int r = 0; r < m_rows; ++r) {
            const int level = breakLevel[size_t(r)];
            // A break at level L closes groups L and deeper before the new row prints.
            if (r > 0 && level < nGroups)
                printFooters(level, r - 1);
            m_row = r;
            m_data->setCurrentRow(r);
            if (level < nGroups) {
                // Drops the headers of closed groups from the reprint list.
                m_activeHeaders.resize(size_t(level));
                m_line = 0;
                // Keep the new headers together with the first row.
                double need = 0;
                bool keep = false;
                for (int g = level; g < nGroups; ++g) {
                    const Band &h = *s.headers[size_t(g)];
                    groupStart[size_t(g)] = r;
                    if (printable(h) && !(h.hideIfSingleRow && groupSize(r, g) == 1)) {
                        need += h.height;
                        keep = keep || h.keepWithData;
                    }
                }
                // Moves on only when the column already holds something, so a group that cannot
                // fit even in a fresh column is not pushed on forever; the data band counts with
                // its template height, not its stretched height.
                if (keep && m_y > m_colTop + 1e-9 && m_y + need + s.band->height > m_limit + 1e-9)
                    nextColumnOrPage();
                // Headers hidden for a one-row group still join m_activeHeaders, so startColumn
                // reprints them in later columns if they are flagged for it.
                for (int g = level; g < nGroups; ++g) {
                    const Band &h = *s.headers[size_t(g)];
                    if (!(h.hideIfSingleRow && groupSize(r, g) == 1))
                        placeBand(h);
                    m_activeHeaders.push_back(&h);
                }
            }
            ++m_line;
            placeBand(*s.band);
        }
        if (m_rows > 0)
            printFooters(0, m_rows - 1);
        m_activeHeaders.clear();
    }

    void newPage()
    {
        // runPage may already have finished the page with its own footers; m_pageFinished avoids
        // printing them twice.
        if (m_cur >= 0 && !m_pageFinished)
            finishPage(false);
        m_pageFinished = false;
        m_inNewPage = true;
        PreparedPage pp;
        pp.sizeMm = m_page->sizeMm();
        // The pages of a report are much alike: room for as many items as the page before took.
        if (m_cur >= 0)
            pp.items.reserve(m_out.pages[size_t(m_cur)].items.size());
        m_out.pages.push_back(std::move(pp));
        m_cur = m_out.pageCount() - 1;
        m_pageHasBody = false;
        m_column = 0;
        m_y = m_page->marginTop;
        const double pageH = m_page->sizeMm().height();
        m_limit = pageH - m_page->marginBottom;
        // Room for the footers is held back by visibility alone; their printIf is checked only
        // when they print.
        if (m_pageFooter && m_pageFooter->visible)
            m_limit -= m_pageFooter->height;
        if (m_columnFooter && m_columnFooter->visible)
            m_limit -= m_columnFooter->height;
        // Overlays go at the top-left margin without moving m_y, so body bands print over the same
        // area.
        for (const Band *o : m_overlays)
            if (printable(*o))
                emitBand(*o, m_page->marginLeft, m_page->marginTop, o->height, *o);
        m_lastHeader = HeaderSpan();
        // m_cur counts prepared pages of the whole report, so only the very first page can skip
        // the header. Its item range is recorded so run() can remove it from the last page.
        if (m_pageHeader && (m_cur > 0 || m_pageHeader->printOnFirstPage)) {
            const auto &items = m_out.pages[size_t(m_cur)].items;
            m_lastHeader.band = m_pageHeader;
            m_lastHeader.page = m_cur;
            m_lastHeader.begin = qsizetype(items.size());
            placeFurniture(*m_pageHeader, m_page->marginLeft);
            m_lastHeader.end = qsizetype(items.size());
        }
        // The report title opens the first page, under the page header and above the column
        // header; the columns start below it.
        for (const Band *t : m_titles)
            placeBand(*t);
        m_titles.clear();
        // Later columns on this page start at this height, below the titles.
        m_colTop = m_y;
        startColumn();
        m_inNewPage = false;
    }

    // Each column starts at m_colTop with the column header, then the open group headers flagged
    // for reprinting. These do not count as content, so the column stays fresh and placeBand will
    // not break again in a column that holds only them.
    void startColumn()
    {
        m_y = m_colTop;
        if (m_columnHeader)
            placeFurniture(*m_columnHeader, columnX());
        for (const Band *h : m_activeHeaders)
            if (h->reprintOnNewPage)
                placeBand(*h, /*isReprint=*/true);
        m_columnFresh = true;
    }

    void finishColumn()
    {
        // The column footer sits at a fixed place just above the page footer's area, not after the
        // last band.
        if (m_columnFooter && printable(*m_columnFooter)) {
            const double y = m_page->sizeMm().height() - m_page->marginBottom
                             - (m_pageFooter && m_pageFooter->visible ? m_pageFooter->height : 0)
                             - m_columnFooter->height;
            emitBand(*m_columnFooter, columnX(), y, m_columnFooter->height, *m_columnFooter);
        }
    }

    void finishPage(bool isLast)
    {
        finishColumn();
        // The page footer sits on the bottom margin; placeFurnitureAt restores m_y afterwards.
        if (m_pageFooter && printable(*m_pageFooter)
            && (m_cur > 0 || m_pageFooter->printOnFirstPage)
            && (!isLast || m_pageFooter->printOnLastPage)) {
            const double y =
                m_page->sizeMm().height() - m_page->marginBottom - m_pageFooter->height;
            placeFurnitureAt(*m_pageFooter, m_page->marginLeft, y);
        }
    }

    void nextColumnOrPage()
    {
        if (m_column + 1 < m_page->columns) {
            finishColumn();
            ++m_column;
            startColumn();
        } else {
            newPage();
        }
    }

    // The band as it prints: a copy changed by its before-print handler, else the band itself.
    const Band &asPrinted(const Band &b, Band &copy)
    {
        // The handler changes a copy, so the template band is never altered; the copy must outlive
        // the returned reference, which is why callers keep it on their stack.
        if (!b.beforePrint)
            return b;
        copy = b;
        b.beforePrint(copy, context());
        return copy;
    }

    // Page and column headers: no page breaks, no body flag.
    void placeFurniture(const Band &b, double x)
    {
        // Unlike placeBand, no startNewPage, limit or children are handled here; m_y just advances
        // by the printed height.
        if (!printable(b))
            return;
        Band copy;
        const Band *use = &asPrinted(b, copy);
        const double h = bandHeight(*use);
        emitBand(*use, x, m_y, h, b);
        m_y += h;
        if (b.afterPrint)
            b.afterPrint(*use, context());
    }

    void placeFurnitureAt(const Band &b, double x, double y)
    {
        const double saved = m_y;
        m_y = y;
        placeFurniture(b, x);
        m_y = saved;
    }

    QString itemText(const Item &it, bool *usesTotal) const
    {
        // Order: computed-text callback, then data field (empty without a source or row), then the
        // template text with brackets expanded; only the last can report use of the page total.
        if (it.computedText)
            return it.computedText(context());
        if (!it.field.isEmpty())
            return m_data && m_row >= 0 ? fieldText(m_data->field(m_row, it.field)) : QString();
        return evalText(it.text, usesTotal);
    }

    // Height of a band as printed, with its stretching texts measured.
    double bandHeight(const Band &b)
    {
        // A band that does not stretch keeps its template height. Otherwise each visible
        // stretching text needing more than its own height grows the band by the excess, and the
        // largest excess wins: a 20 mm band whose 8 mm item needs 15 mm prints 27 mm tall.
        if (!b.stretch)
            return b.height;
        double h = b.height;
        for (const Item &it : b.items) {
            if (!it.visible || !it.stretch || it.kind != ItemKind::Text)
                continue;
            const QString t = itemText(it, nullptr);
            const double need = Engine::measureTextHeight(t, it.font, it.width, it.wordWrap);
            if (need > it.height)
                h = std::max(h, b.height + (need - it.height));
        }
        return h;
    }

    void placeBand(const Band &b, bool isReprint = false)
    {
        if (!printable(b))
            return;
        Band copy;
        const Band *use = &asPrinted(b, copy);
        // A before-print handler may hide the band.
        if (b.beforePrint && !use->visible)
            return;
        // startNewPage is honoured only when the page already has body content and newPage is not
        // running, so a band at the top of a fresh page leaves no blank page.
        if (!isReprint && use->startNewPage && m_pageHasBody && !m_inNewPage)
            newPage();
        const double h = bandHeight(*use);
        // A band that does not fit moves on, except while newPage runs or when the column holds
        // only reprinted headers, where moving would give no more room.
        if (m_y + h > m_limit + 1e-9 && !m_inNewPage && !m_columnFresh)
            nextColumnOrPage();
        const double x = fullWidth(*use) ? m_page->marginLeft : columnX();
        // A stretching band that still overflows after moving is split; if splitting is not
        // possible it is emitted whole.
        if (m_y + h > m_limit + 1e-9 && !m_inNewPage && use->stretch && splitBand(*use, b, x)) {
            // printed in parts over several pages
        } else {
            // A band taller than a whole column that cannot be split is cut off at the page end.
            emitBand(*use, x, m_y, h, b);
            m_y += h;
        }
        m_pageHasBody = true;
        if (!isReprint)
            m_columnFresh = false;
        if (b.afterPrint)
            b.afterPrint(*use, context());
        // Children print after their parent, from the printed copy, each through the same fit
        // checks.
        for (const Band &c : use->children)
            placeBand(c);
    }

    // A stretching band taller than the room left: its tallest stretching text is continued on the
    // following pages line by line; the band's other items print with the first part.
    bool splitBand(const Band &band, const Band &templ, double x)
    {
        // Chooses the visible stretching text that needs the most height; on a tie the first one
        // is kept.
        int k = -1;
        double tallest = 0;
        QString text;
        for (int i = 0; i < int(band.items.size()); ++i) {
            const Item &it = band.items[size_t(i)];
            if (!it.visible || !it.stretch || it.kind != ItemKind::Text)
                continue;
            const QString t = itemText(it, nullptr);
            const double need = Engine::measureTextHeight(t, it.font, it.width, it.wordWrap);
            if (need > tallest) {
                tallest = need;
                k = i;
                text = t;
            }
        }
        if (k < 0)
            return false;
        const Item &split = band.items[size_t(k)];
        QTextLayout layout;
        const double inner = std::max(1.0, split.width - 2 * detail::kTextPadX);
        detail::layoutText(layout, text, detail::qfontFor(split.font), detail::mmToRef(inner),
                           split.wordWrap, HAlign::Left);
        const int lines = layout.lineCount();
        // A single line cannot be split, so the caller prints the band whole.
        if (lines < 2)
            return false;
        // layoutText replaced line breaks by separators of the same length, so positions agree.
        const double above = split.y;
        const double below = std::max(0.0, band.height - split.y - split.height);
        int first = 0;
        bool firstPart = true;
        while (first < lines) {
            // Room for text lines here: the space left above the limit minus the band's parts
            // above and below the text and the text's vertical padding.
            const double room = m_limit - m_y - above - below - 2 * detail::kTextPadY;
            int last = first;
            // The first line is always taken, so every part holds at least one line.
            double used = detail::refToMm(layout.lineAt(first).height());
            while (last + 1 < lines) {
                const double next = detail::refToMm(layout.lineAt(last + 1).height());
                if (used + next > room + 1e-9)
                    break;
                used += next;
                ++last;
            }
            // If even one line overflows and the column has content, move on and try again; in a
            // fresh column the part prints anyway, so the loop always advances.
            if (used > room + 1e-9 && !m_columnFresh) {
                nextColumnOrPage();
                continue;
            }
            const QTextLine a = layout.lineAt(first), b = layout.lineAt(last);
            // Takes the text from the first line's start to the last line's end; trailing line
            // breaks are dropped so the part does not end in an empty line.
            QString part = text.mid(a.textStart(), b.textStart() + b.textLength() - a.textStart());
            while (part.endsWith(QLatin1Char('\n')) || part.endsWith(QLatin1Char('\r')))
                part.chop(1);
            Band piece;
            piece.kind = band.kind;
            piece.height = band.height;
            // The first part carries all the band's items; later parts carry only the split text,
            // at its template position.
            if (firstPart)
                piece.items = band.items;
            else
                piece.items.push_back(split);
            Item &target = firstPart ? piece.items[size_t(k)] : piece.items.front();
            // The part is printed as it stands: no second resolving of brackets.
            target.text = QString(part).replace(QLatin1Char('['), QLatin1String("[["));
            // With field and callback cleared, itemText falls back to this part's text.
            target.field.clear();
            target.computedText = nullptr;
            // emitBand grows the stretching items by what the band grows.
            const double h = above + used + 2 * detail::kTextPadY + below;
            // Keep the template's items for picture caching only on the first part.
            emitBand(piece, x, m_y, std::max(h, band.height), firstPart ? templ : piece);
            m_y += std::max(h, band.height);
            m_columnFresh = false;
            firstPart = false;
            first = last + 1;
            // Lines remain, so the next part goes to the next column or page.
            if (first < lines)
                nextColumnOrPage();
        }
        return true;
    }

    std::shared_ptr<const QImage> pictureOf(const Item &templ, const Item &it)
    {
        // No picture data gives nullptr. Otherwise a picture decoded with the template is used
        // first; then the cache, when the item is the template or shares its byte buffer;
        // otherwise the bytes are decoded afresh on each call.
        if (it.picture.isEmpty())
            return nullptr;
        // Decoded once when the template was read.
        if (auto img = it.decodedPicture())
            return img;
        // A picture set in code is decoded once per item while preparing.
        if (&templ == &it || templ.picture.constData() == it.picture.constData()) {
            auto found = m_pictures.constFind(&templ);
            if (found != m_pictures.constEnd())
                return *found;
            auto img = std::make_shared<const QImage>(QImage::fromData(it.picture));
            m_pictures.insert(&templ, img);
            return img;
        }
        return std::make_shared<const QImage>(QImage::fromData(it.picture));
    }

    // Puts the items of a band on the current page at (x, y) with the band's printed height.
    void emitBand(const Band &b, double x, double y, double height, const Band &templ)
    {
        // Every call takes a new instance number, even when none of its items print.
        const int instance = ++m_bandInstance;
        // Stretching items grow by the whole difference between printed and template band height;
        // other items keep their height.
        const double grow = height - b.height;
        PreparedPage &page = m_out.pages[size_t(m_cur)];
        for (size_t i = 0; i < b.items.size(); ++i) {
            const Item &it = b.items[i];
            // An item's own printIf is checked on every placement.
            if (!it.visible || !holds(it.printIf))
                continue;
            PreparedItem p = PreparedItem::fromTemplate(it);
            double h = it.height;
            if (it.stretch && grow > 0)
                h += grow;
            p.rect = QRectF(x + it.x, y + it.y, it.width, h);
            p.bandInstance = instance;
            bool usesTotal = false;
            // Barcodes also get expanded text; other kinds keep none.
            if (it.kind == ItemKind::Text || it.kind == ItemKind::Barcode)
                p.text = itemText(it, &usesTotal);
            // A one-line text wider than its box ends in "…" rather than being cut off at the
            // edge, where it would read as running into its neighbour; a text that shrinks to
            // fit is cut only where even the smallest size is too wide. One waiting for the page
            // count is left as it is.
            if (it.kind == ItemKind::Text && !it.wordWrap && !usesTotal) {
                Font font = it.font;
                if (it.shrinkToFit)
                    font.pointSize = std::min(font.pointSize, detail::kMinShrinkPointSize);
                p.text = detail::elidedToWidth(p.text, font, it.width - 2 * detail::kTextPadX,
                                               it.hAlign);
            }
            if (it.kind == ItemKind::Picture) {
                // Items match the template by index; when the template has fewer items, the item
                // stands for itself.
                const Item *t = i < templ.items.size() ? &templ.items[i] : &it;
                p.picture = pictureOf(*t, it);
            }
            page.items.push_back(std::move(p));
            // Records the item just pushed so run() can replace its mark.
            if (usesTotal)
                m_totalPending.emplace_back(m_cur, int(page.items.size()) - 1);
        }
    }
};

} // namespace

PreparedReport Engine::prepare(const Document &doc, DataSource *data, const ValueProvider &provider,
                               const PrepareOptions &options)
{
    // Created before the Preparer and destroyed after run() returns, so it spans every text
    // measurement made while preparing.
    const detail::TextCache texts;
    Preparer p(doc, data, provider, options);
    return p.run();
}

} // namespace report
