#include "platform/report/PdfMerge.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <optional>

namespace report::detail {

namespace {

// One object: its number and what follows "N 0 obj" up to and including "endobj".
struct PdfObject {
    int number = 0;
    QByteArray body;
};

struct Part {
    QByteArray header; // "%PDF-1.6" and the binary marker line
    std::vector<PdfObject> objects;
    int info = 0;
    int root = 0;
    int pages = 0;
    std::vector<int> kids;
    QByteArray procSet;
};

int refNumber(const QByteArray &text, const char *key)
{
    const QRegularExpression re(QStringLiteral("%1\\s+(\\d+)\\s+0\\s+R").arg(QLatin1String(key)));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(text));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

const PdfObject *findObject(const Part &part, int number)
{
    for (const PdfObject &o : part.objects)
        if (o.number == number)
            return &o;
    return nullptr;
}

std::optional<Part> parsePart(const QByteArray &pdf)
{
    Part part;
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return std::nullopt;
    bool ok = false;
    const qsizetype xref =
        pdf.mid(startxref + 9, 40).simplified().split(' ').value(0).toLongLong(&ok);
    const qsizetype trailer = pdf.indexOf("trailer", xref);
    if (!ok || xref <= 0 || xref >= startxref || !pdf.mid(xref).startsWith("xref") || trailer < 0)
        return std::nullopt;

    // One subsection from object 0, one entry per line.
    const QList<QByteArray> lines = pdf.mid(xref, trailer - xref).split('\n');
    const QList<QByteArray> range = lines.value(1).simplified().split(' ');
    const int count = range.value(1).toInt(&ok);
    if (lines.size() < count + 2 || range.value(0) != "0" || !ok || count < 2)
        return std::nullopt;
    std::vector<std::pair<qsizetype, int>> used; // offset, number
    for (int n = 1; n < count; ++n) {
        const QList<QByteArray> entry = lines[n + 2].simplified().split(' ');
        if (entry.size() != 3)
            return std::nullopt;
        if (entry[2] == "n")
            used.emplace_back(entry[0].toLongLong(), n);
        else if (entry[2] != "f")
            return std::nullopt;
    }
    std::sort(used.begin(), used.end());
    if (used.empty())
        return std::nullopt;
    part.header = pdf.left(used.front().first);
    for (size_t i = 0; i < used.size(); ++i) {
        const qsizetype from = used[i].first;
        const qsizetype to = i + 1 < used.size() ? used[i + 1].first : xref;
        const QByteArray start = QByteArray::number(used[i].second) + " 0 obj";
        QByteArray span = pdf.mid(from, to - from);
        while (!span.isEmpty() && (span.endsWith('\n') || span.endsWith('\r') || span.endsWith(' ')))
            span.chop(1);
        if (!span.startsWith(start) || !span.endsWith("endobj"))
            return std::nullopt;
        part.objects.push_back({used[i].second, span.mid(start.size())});
    }

    const QByteArray trailerText = pdf.mid(trailer, startxref - trailer);
    part.root = refNumber(trailerText, "/Root");
    part.info = refNumber(trailerText, "/Info");
    const PdfObject *root = findObject(part, part.root);
    if (!root)
        return std::nullopt;
    // A catalogue that names more than its pages (outlines, forms, metadata) is not joined.
    static const QRegularExpression catalog(QStringLiteral(
        "^\\s*<<\\s*/Type\\s*/Catalog\\s*/Pages\\s+(\\d+)\\s+0\\s+R\\s*>>\\s*endobj$"));
    const QRegularExpressionMatch c = catalog.match(QString::fromLatin1(root->body));
    if (!c.hasMatch())
        return std::nullopt;
    part.pages = c.captured(1).toInt();
    const PdfObject *pages = findObject(part, part.pages);
    if (!pages)
        return std::nullopt;
    const QString pagesText = QString::fromLatin1(pages->body);
    static const QRegularExpression kidsList(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"));
    static const QRegularExpression ref(QStringLiteral("(\\d+)\\s+0\\s+R"));
    const QRegularExpressionMatch k = kidsList.match(pagesText);
    if (!k.hasMatch())
        return std::nullopt;
    for (const QRegularExpressionMatch &m : ref.globalMatch(k.captured(1)))
        part.kids.push_back(m.captured(1).toInt());
    // Page trees of more than one level are not what the writer makes.
    if (part.kids.empty() || pagesText.count(QStringLiteral("/Kids")) != 1)
        return std::nullopt;
    static const QRegularExpression procSet(QStringLiteral("/ProcSet\\s*\\[[^\\]]*\\]"));
    part.procSet = procSet.match(pagesText).captured(0).toLatin1();
    return part;
}

// The object's text with every reference "N 0 R" of its dictionary renumbered; stream data
// stays as it is. Empty when it names an object the map does not know.
std::optional<QByteArray> renumbered(const QByteArray &body, const std::map<int, int> &numbers)
{
    const qsizetype stream = body.indexOf("stream");
    const QByteArray dict = stream < 0 ? body : body.left(stream);
    const QByteArray rest = stream < 0 ? QByteArray() : body.mid(stream);
    if (stream >= 0 && !rest.trimmed().endsWith("endstream\nendobj")
        && !rest.trimmed().endsWith("endstream\r\nendobj"))
        return std::nullopt;
    static const QRegularExpression ref(QStringLiteral("(\\d+)(\\s+)(\\d+)(\\s+)R\\b"));
    const QString text = QString::fromLatin1(dict);
    QString out;
    qsizetype last = 0;
    for (const QRegularExpressionMatch &m : ref.globalMatch(text)) {
        const auto it = numbers.find(m.captured(1).toInt());
        if (it == numbers.end() || m.captured(3) != QLatin1String("0"))
            return std::nullopt;
        out += QStringView(text).mid(last, m.capturedStart(0) - last);
        out += QString::number(it->second) + QStringLiteral(" 0 R");
        last = m.capturedEnd(0);
    }
    out += QStringView(text).mid(last);
    return out.toLatin1() + rest;
}

} // namespace

QByteArray mergePdfParts(const std::vector<QByteArray> &parts)
{
    std::vector<Part> parsed;
    for (const QByteArray &pdf : parts) {
        std::optional<Part> p = parsePart(pdf);
        if (!p)
            return QByteArray();
        parsed.push_back(std::move(*p));
    }
    if (parsed.empty())
        return QByteArray();

    // 1 the information, 2 the catalogue, 3 the page tree; then every other object of each part.
    constexpr int kInfo = 1, kCatalog = 2, kPages = 3;
    int next = kPages + 1;
    std::vector<std::map<int, int>> numbers(parsed.size());
    std::vector<int> kids;
    for (size_t i = 0; i < parsed.size(); ++i) {
        numbers[i][parsed[i].pages] = kPages;
        for (const PdfObject &o : parsed[i].objects)
            if (o.number != parsed[i].info && o.number != parsed[i].root && o.number != parsed[i].pages)
                numbers[i][o.number] = next++;
        for (int kid : parsed[i].kids) {
            const auto it = numbers[i].find(kid);
            if (it == numbers[i].end() || it->second == kPages)
                return QByteArray();
            kids.push_back(it->second);
        }
    }

    QByteArray out = parsed.front().header;
    std::vector<qsizetype> offsets(size_t(next), 0);
    auto write = [&](int number, const QByteArray &body) {
        offsets[size_t(number)] = out.size();
        out += QByteArray::number(number) + " 0 obj";
        out += body;
        out += '\n';
    };
    const PdfObject *info = findObject(parsed.front(), parsed.front().info);
    write(kInfo, info ? info->body : QByteArray("\n<<\n>>\nendobj"));
    write(kCatalog, "\n<<\n/Type /Catalog\n/Pages 3 0 R\n>>\nendobj");
    QByteArray tree = "\n<<\n/Type /Pages\n/Kids \n[\n";
    for (int kid : kids)
        tree += QByteArray::number(kid) + " 0 R\n";
    tree += "]\n/Count " + QByteArray::number(qsizetype(kids.size())) + '\n'
            + parsed.front().procSet + "\n>>\nendobj";
    write(kPages, tree);
    for (size_t i = 0; i < parsed.size(); ++i)
        for (const PdfObject &o : parsed[i].objects) {
            const auto it = numbers[i].find(o.number);
            if (it == numbers[i].end() || it->second == kPages)
                continue;
            const std::optional<QByteArray> body = renumbered(o.body, numbers[i]);
            if (!body)
                return QByteArray();
            write(it->second, *body);
        }

    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(next) + "\n0000000000 65535 f \n";
    for (int n = 1; n < next; ++n)
        out += QByteArray::number(offsets[size_t(n)]).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<<\n/Size " + QByteArray::number(next) + "\n/Info 1 0 R\n/Root 2 0 R\n>>\n";
    out += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace report::detail
