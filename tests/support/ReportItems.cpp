#include "support/ReportItems.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace testsupport {

report::Item textItem(const QString &name, double x, double y, double w, double h, const QString &text)
{
    report::Item it;
    it.kind = report::ItemKind::Text;
    it.name = name;
    it.x = x;
    it.y = y;
    it.width = w;
    it.height = h;
    it.text = text;
    return it;
}

report::Band band(report::BandKind kind, const QString &name, double height)
{
    report::Band b;
    b.kind = kind;
    b.name = name;
    b.height = height;
    return b;
}

QStringList preparedTexts(const report::PreparedReport &prepared)
{
    QStringList texts;
    for (const report::PreparedPage &page : prepared.pages)
        for (const report::PreparedItem &item : page.items)
            if (item.kind == report::ItemKind::Text && !item.text.isEmpty())
                texts << item.text;
    return texts;
}

bool pdfPageToScreenshot(const QString &pdfFile, const QString &name)
{
    const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return true;
    QDir().mkpath(dir);
    const QString base = QDir(dir).filePath(name);
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"),
                                         QStringLiteral("80"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"),
                                         QStringLiteral("1"), QStringLiteral("-singlefile"),
                                         pdfFile, base});
    p.waitForFinished(60000);
    return QFileInfo(base + QStringLiteral(".png")).size() > 0;
}

} // namespace testsupport
