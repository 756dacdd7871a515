// The program: prepares the Qt application, fixes the size of the one top-level window from the
// screen, shows the main window and runs the only event loop.

#include "globals.h"
#include "mainwindow.h"
#include "startup.h"

#include "KzProcess.h"

#include <QApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>

int main(int argc, char* argv[])
{
    // Font and layout sizes in pixels are the same on every screen.
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    // The program takes no options of its own: QApplication takes Qt's own (-platform, -style, ...)
    // out of the arguments, and whatever else is given is ignored.
    QApplication app(argc, argv);
    KzInitPages();

    // The window: 400 wide, as high as the screen's available area allows, at most 848.
    QScreen* screen = QGuiApplication::primaryScreen();
    SetWindowSizeFromScreen(screen->availableGeometry());
    SetDpiScaleFromScreen(*screen);
    qDebug() << "dpiScale" << dpiScale << "dpiScaleX" << dpiScaleX << "dpiScaleY" << dpiScaleY;

    // The main window; its constructor runs the language set-up.
    MainWindow window;
    // Nothing needs starting for sockets here; writes to a closed connection must not end the
    // program (SIGPIPE ignored). A failure leaves the program running, as before.
    kzplatform::StartUp();
    window.show();
    return app.exec();
}
