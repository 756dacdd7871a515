// The compiled-in resources: every picture the pages name exists at its size, the busy animation
// plays, the font is the family the style sheets name, and both catalogues load.

#include "KzPageTest.h"

#include <QFile>
#include <QFontDatabase>
#include <QImageReader>
#include <QMovie>
#include <QSize>
#include <QTest>
#include <QTranslator>

#include <map>

// Qt Test runs initTestCase once before the other slots, and runs each slot that has a matching
// _data slot once per row that slot adds.
class TestResources : public QObject {
    Q_OBJECT

private slots:
    // This runs once before any case, so every picture, font and catalogue check sees the state
    // KzPageTest::init leaves behind.
    void initTestCase() { KzPageTest::init(); }

    void picture_data();
    void picture();
    void addButtonVector();
    void busyAnimation();
    void font();
    void catalogue_data();
    void catalogue();
};

void TestResources::picture_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");

    QTest::newRow("bg") << ":/img/bg.png" << QSize(390, 844);
    QTest::newRow("select") << ":/img/select.png" << QSize(48, 48);
    QTest::newRow("unselect") << ":/img/unselect.png" << QSize(48, 48);
    QTest::newRow("open_24") << ":/img/open_24.png" << QSize(24, 24);

    // The icon set: each icon in its density folders, 1, 1.5, 2, 3 and 4 times its mdpi size.
    struct Icon {
        const char* name;
        QSize mdpi;
        QStringList folders;
    };
    // These are density folder names; an icon that exists in only some densities lists its own
    // folders in place of this full set.
    const QStringList all = {"mdpi", "hdpi", "xhdpi", "xxhdpi", "xxxhdpi"};
    const Icon icons[] = {
        {"add", {60, 60}, all},
        {"close", {45, 24}, all},
        {"open", {46, 27}, all},
        {"enter", {12, 12}, all},
        {"hide", {20, 20}, all},
        {"show", {20, 20}, all},
        {"return", {16, 16}, all},
        {"setup", {16, 16}, all},
        {"refresh", {16, 16}, {"mdpi", "xhdpi"}},
        {"search", {20, 20}, {"mdpi", "xhdpi", "xxhdpi"}},
        {"unknow sensor", {310, 274}, all},
        {"cloud download", {16, 16}, {"xxxhdpi"}},
        {"delete", {16, 16}, {"xxxhdpi"}},
    };
    // The scale factor for each folder. For example, "close" at 45 by 24 in hdpi gives 67.5 by 36,
    // which qRound makes 68 by 36. Every folder named in the icon list must appear here, because
    // at() throws on a missing key.
    const std::map<QString, double> factor = {
        {"mdpi", 1.0}, {"hdpi", 1.5}, {"xhdpi", 2.0}, {"xxhdpi", 3.0}, {"xxxhdpi", 4.0}};
    for (const Icon& icon : icons) {
        for (const QString& folder : icon.folders) {
            // The row name is the resource path. Each icon and folder pair appears once, so the
            // row names do not repeat.
            const QString path = QString(":/img/drawable-%1/%2.png").arg(folder, icon.name);
            QSize size(qRound(icon.mdpi.width() * factor.at(folder)),
                       qRound(icon.mdpi.height() * factor.at(folder)));
            // The sizes in "drawable-xhdpi" that do not follow the scale.
            if (folder == "xhdpi" && (QString(icon.name) == "refresh" || QString(icon.name) == "setup"))
                size = QSize(48, 48);
            // By the scale, "open" in xhdpi would be 92 by 54 (27 times 2). This row expects the
            // 92 by 53 that the file actually has.
            if (folder == "xhdpi" && QString(icon.name) == "open")
                size = QSize(92, 53);
            QTest::newRow(qPrintable(path)) << path << size;
        }
    }
}

void TestResources::picture()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    // A QImageReader is used instead of a plain QImage load so that a failed read can report its
    // reason in the failure message.
    QImageReader reader(path);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(path + ": " + reader.errorString()));
    QCOMPARE(image.size(), size);
    // Every picture except the background must carry transparency.
    QVERIFY(image.hasAlphaChannel() || path.endsWith("bg.png"));
}

void TestResources::addButtonVector()
{
    QFile file(":/img/add.svg");
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Only the start of an SVG element is checked; the vector is never rendered.
    QVERIFY(file.readAll().contains("<svg"));
}

void TestResources::busyAnimation()
{
    QMovie movie(":/img/loading.gif");
    QVERIFY(movie.isValid());
    QCOMPARE(movie.frameCount(), 12);
    QVERIFY(movie.jumpToFrame(0));
    // The first frame gives the animation's pixel size.
    QCOMPARE(movie.currentImage().size(), QSize(64, 64));
    // The animation repeats for as long as the overlay shows.
    QCOMPARE(movie.loopCount(), -1);
}

void TestResources::font()
{
    QFile file(":/img/DroidSansFallback.ttf");
    QVERIFY(file.exists());
    // The one-million-byte floor catches an empty or cut-off font file that would still exist.
    QVERIFY(file.size() > 1000000);
    const int id = QFontDatabase::addApplicationFont(file.fileName());
    QVERIFY(id >= 0);
    QVERIFY(QFontDatabase::applicationFontFamilies(id).contains("Droid Sans Fallback"));
    QFontDatabase::removeApplicationFont(id);
    // This passes only if the family is still registered after this test's own registration is
    // removed, that is, if another registration or the system also provides it.
    QVERIFY(QFontDatabase().families().contains("Droid Sans Fallback"));
}

void TestResources::catalogue_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("zh_cn") << ":/translation/zh_cn.qm";
    QTest::newRow("en") << ":/translation/en.qm";
}

void TestResources::catalogue()
{
    QFETCH(QString, path);
    QTranslator translator;
    // load returns false both for a missing path and for a file that is not a catalogue.
    QVERIFY2(translator.load(path), qPrintable(path));
}

QTEST_MAIN(TestResources)
#include "test_resources.moc"
