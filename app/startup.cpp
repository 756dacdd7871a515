/*
 * Prepares the program around its main window: registers the library's resources and font once,
 * stores the window size and DPI scale from the screen in the globals, and installs the chosen
 * translation catalogue.
 */
#include "startup.h"

#include "globals.h"
#include "modalchildguard.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFontDatabase>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QTranslator>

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
    // A QPointer turns null when its application is destroyed, so a later QCoreApplication in the
    // same process, as in tests, compares unequal and gets the font again.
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
    // For a screen reporting 120 logical DPI in x, dpiScaleX becomes 1.25.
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

    // A failed load returns before the translator is touched, so whatever catalogue was installed
    // before stays in use.
    if (!appTranslator->load(catalogue))
        return false;
    // Removing first keeps a single installation when this runs again.
    QCoreApplication::removeTranslator(appTranslator);
    // Installed also when the catalogue holds no message (the English one); installTranslator
    // then answers false, which says nothing about the installation.
    QCoreApplication::installTranslator(appTranslator);
    return true;
}
