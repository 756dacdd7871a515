// Draws the program's pictures: the icon set from the SVG sources beside this file (one PNG per
// density folder), the page background and the frames of the busy animation. generate.sh runs it
// and assembles the animation; see there.
//
// Usage: imggen <svg-dir> <img-dir> <frame-dir>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QSize>
#include <QString>
#include <QSvgRenderer>
#include <QTextStream>

#include <cmath>
#include <vector>

namespace {

struct Density {
    const char* folder;
    double factor;
};

// The icon folders and their scale against "drawable-mdpi".
constexpr Density kDensities[] = {
    {"drawable-mdpi", 1.0},   {"drawable-hdpi", 1.5},    {"drawable-xhdpi", 2.0},
    {"drawable-xxhdpi", 3.0}, {"drawable-xxxhdpi", 4.0},
};

struct Override {
    const char* folder;
    QSize size;
};

struct Icon {
    const char* name;                 // file name without ".png" (and of the SVG source)
    QSize mdpi;                       // size in "drawable-mdpi"
    std::vector<const char*> folders; // the density folders that hold it
    std::vector<Override> overrides;  // sizes that do not follow the scale
};

const std::vector<const char*> kAll = {"drawable-mdpi", "drawable-hdpi", "drawable-xhdpi",
                                       "drawable-xxhdpi", "drawable-xxxhdpi"};

const std::vector<Icon> kIcons = {
    {"add", {60, 60}, kAll, {}},
    {"close", {45, 24}, kAll, {}},
    {"open", {46, 27}, kAll, {{"drawable-xhdpi", {92, 53}}}},
    {"enter", {12, 12}, kAll, {}},
    {"hide", {20, 20}, kAll, {}},
    {"show", {20, 20}, kAll, {}},
    {"return", {16, 16}, kAll, {}},
    {"setup", {16, 16}, kAll, {{"drawable-xhdpi", {48, 48}}}},
    {"refresh", {16, 16}, {"drawable-mdpi", "drawable-xhdpi"}, {{"drawable-xhdpi", {48, 48}}}},
    {"search", {20, 20}, {"drawable-mdpi", "drawable-xhdpi", "drawable-xxhdpi"}, {}},
    {"unknow sensor", {310, 274}, kAll, {}},
    {"cloud download", {16, 16}, {"drawable-xxxhdpi"}, {}},
    {"delete", {16, 16}, {"drawable-xxxhdpi"}, {}},
};

// Pictures outside the density folders, at one size each.
struct Single {
    const char* name;
    QSize size;
};
const std::vector<Single> kSingles = {
    {"select", {48, 48}},
    {"unselect", {48, 48}},
    {"open_24", {24, 24}},
};

double FactorOf(const char* folder)
{
    for (const Density& d : kDensities)
        if (QString::fromLatin1(d.folder) == QLatin1String(folder))
            return d.factor;
    return 1.0;
}

bool RenderSvg(const QString& svgPath, QSize size, const QString& pngPath)
{
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid()) {
        QTextStream(stderr) << "cannot read " << svgPath << '\n';
        return false;
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    if (!image.convertToFormat(QImage::Format_ARGB32).save(pngPath, "PNG")) {
        QTextStream(stderr) << "cannot write " << pngPath << '\n';
        return false;
    }
    return true;
}

// The page background: pale blue at the top fading to white, with two faint light discs.
bool DrawBackground(const QString& path)
{
    const QSize size(390, 844);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fade(0, 0, 0, size.height());
    fade.setColorAt(0.0, QColor(0xCD, 0xDF, 0xFF));
    fade.setColorAt(0.38, QColor(0xE9, 0xF1, 0xFF));
    fade.setColorAt(1.0, QColor(0xFF, 0xFF, 0xFF));
    painter.fillRect(image.rect(), fade);

    const auto disc = [&painter](QPointF centre, double radius, int alpha) {
        QRadialGradient glow(centre, radius);
        glow.setColorAt(0.0, QColor(255, 255, 255, alpha));
        glow.setColorAt(1.0, QColor(255, 255, 255, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, radius, radius);
    };
    disc(QPointF(330, 70), 170, 90);
    disc(QPointF(40, 260), 140, 55);
    painter.end();
    return image.save(path, "PNG");
}

// The background of the busy overlay's label; the animation is keyed transparent on it.
const QColor kSpinnerBackground(25, 29, 37);
const QColor kSpinnerLead(0x37, 0xDB, 0xE0);
const QColor kSpinnerTail(0x3A, 0x42, 0x52);
constexpr int kSpinnerFrames = 12;

// One frame of the busy animation: twelve dots on a ring, the leading one bright and the
// following ones fading, turned by one dot per frame.
bool DrawSpinnerFrame(int frame, const QString& path)
{
    const int side = 64;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(kSpinnerBackground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double pi = std::acos(-1.0);
    for (int dot = 0; dot < kSpinnerFrames; ++dot) {
        const int age = (frame - dot + kSpinnerFrames) % kSpinnerFrames; // 0 = leading dot
        const double t = 1.0 - age / double(kSpinnerFrames);
        const double angle = 2.0 * pi * dot / kSpinnerFrames - pi / 2.0;
        const QPointF centre(side / 2.0 + 21.0 * std::cos(angle), side / 2.0 + 21.0 * std::sin(angle));
        const double mix = std::pow(t, 1.5);
        const auto channel = [mix](int tail, int lead) {
            return int(std::lround(tail + (lead - tail) * mix));
        };
        const QColor blended(channel(kSpinnerTail.red(), kSpinnerLead.red()),
                             channel(kSpinnerTail.green(), kSpinnerLead.green()),
                             channel(kSpinnerTail.blue(), kSpinnerLead.blue()));
        painter.setBrush(blended);
        const double radius = 2.6 + 1.6 * t;
        painter.drawEllipse(centre, radius, radius);
    }
    painter.end();
    return image.save(path, "PNG");
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        QTextStream(stderr) << "usage: imggen <svg-dir> <img-dir> <frame-dir>\n";
        return 2;
    }
    const QDir svgDir(QString::fromLocal8Bit(argv[1]));
    const QDir imgDir(QString::fromLocal8Bit(argv[2]));
    const QDir frameDir(QString::fromLocal8Bit(argv[3]));
    bool ok = true;

    for (const Icon& icon : kIcons) {
        const QString svg = svgDir.filePath(QString::fromUtf8(icon.name) + ".svg");
        for (const char* folder : icon.folders) {
            QSize size(int(std::lround(icon.mdpi.width() * FactorOf(folder))),
                       int(std::lround(icon.mdpi.height() * FactorOf(folder))));
            for (const Override& o : icon.overrides)
                if (QString::fromLatin1(o.folder) == QLatin1String(folder))
                    size = o.size;
            imgDir.mkpath(QString::fromLatin1(folder));
            const QString png =
                imgDir.filePath(QString::fromLatin1(folder) + '/' + QString::fromUtf8(icon.name) + ".png");
            ok = RenderSvg(svg, size, png) && ok;
        }
    }
    for (const Single& single : kSingles) {
        const QString name = QString::fromUtf8(single.name);
        ok = RenderSvg(svgDir.filePath(name + ".svg"), single.size, imgDir.filePath(name + ".png")) && ok;
    }

    // The vector add button is kept as a resource in its source form.
    QFile::remove(imgDir.filePath("add.svg"));
    ok = QFile::copy(svgDir.filePath("add.svg"), imgDir.filePath("add.svg")) && ok;

    ok = DrawBackground(imgDir.filePath("bg.png")) && ok;

    frameDir.mkpath(".");
    for (int frame = 0; frame < kSpinnerFrames; ++frame)
        ok = DrawSpinnerFrame(frame, frameDir.filePath(QString::asprintf("frame%02d.png", frame))) && ok;

    return ok ? 0 : 1;
}
