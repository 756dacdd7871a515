#include "startup.h"

#include "firmwarelist.h"
#include "globals.h"
#include "modalchildguard.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>
#include <QFontDatabase>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <QUrl>

namespace {

constexpr int kWindowWidth = 400;
constexpr int kMaxWindowHeight = 848;
constexpr double kReferenceDpi = 96.0;

const char* const kFontResource = ":/img/DroidSansFallback.ttf";

} // namespace

void KzInitPages()
{
    static bool resourcesRegistered = false;
    if (!resourcesRegistered) {
        Q_INIT_RESOURCE(kzimages);
        Q_INIT_RESOURCE(kzfont);
        Q_INIT_RESOURCE(kztranslations);
        resourcesRegistered = true;
    }

    // The font database belongs to the application object: register once per application.
    static QPointer<QCoreApplication> fontsAddedFor;
    if (fontsAddedFor != QCoreApplication::instance()) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(kFontResource)) < 0)
            qWarning() << "cannot load the font" << kFontResource;
        fontsAddedFor = QCoreApplication::instance();
    }

    ModalChildGuard::install();
}

void SetWindowSizeFromScreen(const QRect& availableGeometry)
{
    windowHeight = availableGeometry.bottom();
    windowWidth = kWindowWidth;
    if (windowHeight > kMaxWindowHeight)
        windowHeight = kMaxWindowHeight;
}

void SetDpiScaleFromScreen(const QScreen& screen)
{
    dpiScaleX = screen.logicalDotsPerInchX() / kReferenceDpi;
    dpiScaleY = screen.logicalDotsPerInchY() / kReferenceDpi;
}

bool InstallLanguage()
{
    QString catalogue;
    if (languageIndex == 1)
        catalogue = QStringLiteral(":/translation/en.qm");
    else if (languageIndex == 0)
        catalogue = QStringLiteral(":/translation/zh_cn.qm");
    else
        return false;

    if (!appTranslator->load(catalogue))
        return false;
    QCoreApplication::removeTranslator(appTranslator);
    // Installed also when the catalogue holds no message (the English one); installTranslator
    // then answers false, which says nothing about the installation.
    QCoreApplication::installTranslator(appTranslator);
    return true;
}

int ApplyCommandLine(const QStringList& arguments, QString* message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Configures networked environmental sensor stations."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption allSettings(QStringLiteral("all-settings"),
        QStringLiteral("Also show the advanced settings (protocol, correction, Wi-Fi, cloud firmware)."));
    parser.addOption(allSettings);
    const QCommandLineOption firmwareServer(QStringLiteral("firmware-server"),
        QStringLiteral("The firmware server, as https://host[:port] (default: %1).").arg(FirmwareServerOrigin()),
        QStringLiteral("origin"));
    parser.addOption(firmwareServer);
    if (!parser.parse(arguments)) {
        *message = parser.errorText() + QLatin1Char('\n') + parser.helpText();
        return 2;
    }
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        *message = parser.helpText();
        return 0;
    }
    if (parser.isSet(firmwareServer)) {
        const QString origin = parser.value(firmwareServer);
        const QUrl url(origin, QUrl::StrictMode);
        const bool plainOrigin = url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()
            && url.userInfo().isEmpty() && (url.path().isEmpty() || url.path() == QLatin1String("/"))
            && !url.hasQuery() && !url.hasFragment();
        if (!plainOrigin) {
            *message = QStringLiteral("--firmware-server takes https://host[:port], not \"%1\"\n").arg(origin);
            return 2;
        }
        SetFirmwareServerOrigin(origin);
    }
    allSettingsShown = parser.isSet(allSettings);
    return -1;
}
