// The program: prepares the Qt application, fixes the size of the one top-level window from the
// screen, shows the main window and runs the only event loop.

#include "globals.h"
#include "startup.h"

#include "KzProcess.h"

#include <QApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>

#if __has_include("mainwindow.h")
#include "mainwindow.h"
#define KZ_HAVE_MAIN_WINDOW 1
#else
#define KZ_HAVE_MAIN_WINDOW 0
#endif

int main(int argc, char* argv[])
{
    // Font and layout sizes in pixels are the same on every screen.
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);
    KzInitPages();

    // The window: 400 wide, as high as the screen's available area allows, at most 848.
    QScreen* screen = QGuiApplication::primaryScreen();
    SetWindowSizeFromScreen(screen->availableGeometry());
    SetDpiScaleFromScreen(*screen);
    qDebug() << "dpiScale" << dpiScale << "dpiScaleX" << dpiScaleX << "dpiScaleY" << dpiScaleY;

#if KZ_HAVE_MAIN_WINDOW
    // ---- The main window (its constructor runs the language set-up). -------------------------
    MainWindow window;
    // Nothing needs starting for sockets here; writes to a closed connection must not end the
    // program (SIGPIPE ignored). A failure leaves the program running, as before.
    kzplatform::StartUp();
    window.show();
    return app.exec();
#else
    // ---- Until the main window exists: the language set-up and the platform start-up only. ----
    InstallLanguage();
    kzplatform::StartUp();
    qDebug() << "no main window in this build: window" << windowWidth << "x" << windowHeight;
    return 0;
#endif
}
