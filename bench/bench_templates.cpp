// Opening a certificate template: the largest one installed with the program, and the same
// template with a school logo of three megapixels added, each loaded from a file as the preview
// loads it. Beside it, in the same run, the raw figure: the file read and its XML walked to the
// end by QXmlStreamReader (with the logo decoded once by QImage for the second template).

#include "platform/report/Document.h"
#include "support/BenchCompetition.h"

#include <QApplication>
#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cstdio>
#include <vector>

namespace {

using Clock = benchsupport::BenchClock;

QString largestInstalledCertificate()
{
    QString best;
    qint64 size = -1;
    QDirIterator it(QStringLiteral(":/"), {QStringLiteral("*.fr3")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QStringLiteral("Urkunde"), Qt::CaseInsensitive)
            && QFileInfo(path).size() > size) {
            size = QFileInfo(path).size();
            best = path;
        }
    }
    return best;
}

// A photo-like logo: a gradient with some noise, so that PNG cannot pack it to nothing.
QByteArray logoPng(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, Qt::darkBlue);
    g.setColorAt(1, Qt::yellow);
    p.fillRect(img.rect(), g);
    p.end();
    QRandomGenerator rnd(7);
    for (int i = 0; i < width * height / 50; ++i)
        img.setPixel(int(rnd.bounded(width)), int(rnd.bounded(height)), rnd.generate());
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return png;
}

double rawOpen(const QString &file, bool decodePictures)
{
    const auto t0 = Clock::now();
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QByteArray xml = f.readAll();
    QXmlStreamReader r(xml);
    bool inPicture = false;
    QString content;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement())
            inPicture = r.attributes().value(QStringLiteral("kind")) == QLatin1String("picture");
        else if (r.isCharacters() && inPicture)
            content += r.text();
        else if (r.isEndElement() && inPicture && decodePictures) {
            QImage::fromData(QByteArray::fromBase64(content.toLatin1()));
            content.clear();
            inPicture = false;
        }
    }
    return benchsupport::msSince(t0);
}

void measure(const char *what, const QString &file, int runs, bool decodePictures)
{
    std::vector<double> ours, raw;
    for (int i = 0; i < runs; ++i) {
        raw.push_back(rawOpen(file, decodePictures));
        const auto t0 = Clock::now();
        const report::Document doc = report::Document::load(file);
        ours.push_back(benchsupport::msSince(t0));
        if (doc.pages.empty())
            std::printf("no page in %s\n", qPrintable(file));
    }
    std::printf(
        "%-34s %7.1f KB   ours %8.3f ms   read+XML walk %8.3f ms   ratio %.2f (median of %d)\n",
        what, QFileInfo(file).size() / 1024.0, benchsupport::median(ours),
        benchsupport::median(raw), benchsupport::median(ours) / benchsupport::median(raw), runs);
}

} // namespace

int main(int argc, char **argv)
{
    benchsupport::refuseBadParticipantCount();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString installed = largestInstalledCertificate();
    if (installed.isEmpty()) {
        std::printf("no certificate template among the resources\n");
        return 1;
    }
    QTemporaryDir work;
    const QString plain = work.filePath(QStringLiteral("Urkunde.fr3"));
    QFile::copy(installed, plain);
    QFile::setPermissions(plain, QFile::ReadOwner | QFile::WriteOwner);

    // The same certificate with the school's logo on its first page.
    report::Document doc = report::Document::load(plain);
    report::Item logo;
    logo.kind = report::ItemKind::Picture;
    logo.name = QStringLiteral("Schullogo");
    logo.picture = logoPng(2000, 1500);
    logo.x = 10;
    logo.y = 2;
    logo.width = 40;
    logo.height = 30;
    doc.pages.front().bands.front().items.push_back(logo);
    const QString withLogo = work.filePath(QStringLiteral("Urkunde mit Logo.fr3"));
    doc.save(withLogo);

    std::printf("largest installed certificate: %s\n", qPrintable(QFileInfo(installed).fileName()));
    measure("installed certificate", plain, 400, false);
    measure("with a 3-megapixel school logo", withLogo, 15, true);
    return 0;
}
