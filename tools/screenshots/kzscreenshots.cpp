// kzscreenshots: walks the program's pages against a simulated station and saves a PNG of each.
//
// It starts the program's own main window exactly as the program does (same start-up steps,
// same pages library) on a real X display (xcb), then drives the real widgets by their object
// names with QTest, through the entries a user has: search, password, cards, a sensor type page,
// the settings menu, the sensing quantity page, the Modbus page with its address popup and a
// firmware transfer. Every picture is read back from the X server (QScreen::grabWindow), so it
// shows what the window shows.
//
// scripts/screenshots.sh sets up everything around it (a private network namespace, the
// station, a virtual display, a sample firmware file); run that rather than this directly:
//
//   kzscreenshots --out DIR --password 123456 --firmware /tmp/x/update.REL
//
// Exit status: 0 when every picture was saved; 1 when a step did not come about in time (the
// window as it was then is saved as DIR/failed.png); 2 for wrong arguments or no X display.

#include "device_clearpass.h"
#include "device_firmupdate.h"
#include "device_modbus.h"
#include "device_modbus_address.h"
#include "device_search.h"
#include "device_sensorinfo.h"
#include "device_sensorlst.h"
#include "device_setup.h"
#include "globals.h"
#include "loadingdialog.h"
#include "mainwindow.h"
#include "startup.h"
#include "toast.h"

#include "KzProcess.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QStackedWidget>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr int kSettleMs = 400;          // painting, the busy animation's frame, the X server
constexpr int kStepTimeoutMs = 10000;   // a page opening, a device answering
constexpr int kSearchTimeoutMs = 20000; // the dialog polls once a second
constexpr int kToastTimeoutMs = 5000;   // a toast shows for one second
constexpr int kTransferTimeoutMs = 120000;
// The transfer picture is taken with the progress bar in this range.
constexpr int kProgressLow = 20;
constexpr int kProgressHigh = 85;

class StepFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void Say(const QString& text)
{
    std::printf("kzscreenshots: %s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Waits (the event loop running) until `ready` holds; StepFailed naming `what` when it does
// not within the time.
void WaitFor(const QString& what, const std::function<bool()>& ready, int timeoutMs = kStepTimeoutMs)
{
    if (!QTest::qWaitFor(ready, timeoutMs))
        throw StepFailed(("timed out waiting for " + what).toStdString());
}

// The first visible widget of type T below root whose object name is `name` (any name when
// empty), or null.
template <typename T>
T* Visible(const QWidget* root, const QString& name = QString())
{
    for (T* widget : root->findChildren<T*>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

template <typename T>
T* WaitForVisible(const QWidget* root, const QString& what, const QString& name = QString(),
                  int timeoutMs = kStepTimeoutMs)
{
    T* found = nullptr;
    WaitFor(what, [&]() { return (found = Visible<T>(root, name)) != nullptr; }, timeoutMs);
    return found;
}

template <typename T>
T* Child(const QWidget* root, const QString& name)
{
    T* widget = root->findChild<T*>(name);
    if (widget == nullptr)
        throw StepFailed(("no widget named " + name).toStdString());
    return widget;
}

class Walk {
public:
    Walk(MainWindow& window, QString outDir, QString password, QString firmware)
        : m_window(window), m_outDir(std::move(outDir)), m_password(std::move(password)),
          m_firmware(std::move(firmware))
    {
    }

    void run()
    {
        WaitFor("the main window to be exposed", [this]() { return m_window.isVisible(); });
        if (!QTest::qWaitForWindowExposed(&m_window, kStepTimeoutMs))
            throw StepFailed("the main window was never exposed");
        searchAndConnect();
        enterPassword();
        showCards();
        showTypePage();
        showSettings();
        showSensingQuantity();
        showModbus();
        showFirmwareTransfer();
    }

    // The window as it is now, for a failed run.
    void saveFailure() { grab(QStringLiteral("failed.png")); }

private:
    // The search dialog from the floating add button, once the station is in its list; then
    // "Add" connects it.
    void searchAndConnect()
    {
        Say(QStringLiteral("searching"));
        // The floating add button is the main window's only button outside its form (the form's
        // sit in the central widget).
        const QList<QAbstractButton*> floating =
            m_window.findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
        if (floating.size() != 1)
            throw StepFailed("the main window has no single floating add button");
        click(floating.first());

        auto* search = WaitForVisible<Device_Search>(&m_window, QStringLiteral("the search dialog"));
        auto* list = Child<QListWidget>(search, QStringLiteral("listdevice"));
        auto* pages = Child<QStackedWidget>(search, QStringLiteral("stackedWidget"));
        WaitFor(QStringLiteral("the station in the search list (is the station answering on UDP 5009?)"),
                [&]() {
                    if (pages->currentIndex() != 0)
                        throw StepFailed("the search dialog says no device was found");
                    return list->count() > 0 && Visible<LoadingDialog>(search) == nullptr;
                },
                kSearchTimeoutMs);
        shoot(QStringLiteral("01-search.png"));
        click(Child<QAbstractButton>(search, QStringLiteral("ptb_add")));
    }

    // The station has a password: the main window's read is refused and the password dialog
    // opens.
    void enterPassword()
    {
        auto* dialog = WaitForVisible<Device_Clearpass>(&m_window, QStringLiteral("the password dialog"));
        waitForQuiet();
        auto* edit = Child<QLineEdit>(dialog, QStringLiteral("lineEdit_pass"));
        edit->setFocus();
        QTest::keyClicks(edit, m_password);
        shoot(QStringLiteral("02-password.png"));
        click(Child<QAbstractButton>(dialog, QStringLiteral("ptb_ok")));
        WaitFor(QStringLiteral("the password dialog to close (wrong password?)"),
                [&]() { return Visible<Device_Clearpass>(&m_window) == nullptr; });
    }

    void showCards()
    {
        auto* list = Child<QListWidget>(&m_window, QStringLiteral("listWidget"));
        WaitFor(QStringLiteral("the sensor cards"), [&]() { return list->count() > 0; });
        waitForQuiet();
        shoot(QStringLiteral("03-main-cards.png"));
    }

    // The first card (dust, whose history the station keeps) opens its type page.
    void showTypePage()
    {
        auto* list = Child<QListWidget>(&m_window, QStringLiteral("listWidget"));
        QListWidgetItem* item = list->item(0);
        const QPoint centre = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        auto* page = WaitForVisible<Device_Sensorinfo>(&m_window, QStringLiteral("the sensor type page"));
        auto* charts = Child<QListWidget>(page, QStringLiteral("listWidget"));
        WaitFor(QStringLiteral("the history charts"), [&]() { return charts->count() > 0; });
        waitForQuiet();
        shoot(QStringLiteral("04-type-page.png"));
        click(Child<QAbstractButton>(page, QStringLiteral("pbt_return")));
        WaitFor(QStringLiteral("the sensor type page to close"),
                [&]() { return Visible<Device_Sensorinfo>(&m_window) == nullptr; });
    }

    void showSettings()
    {
        waitForQuiet();
        click(Child<QAbstractButton>(&m_window, QStringLiteral("pbt_setup")));
        m_setup = WaitForVisible<Device_Setup>(&m_window, QStringLiteral("the settings menu"));
        waitForQuiet();
        shoot(QStringLiteral("05-settings.png"));
    }

    // The sensing quantity page: one display switch per sensor type of the cards.
    void showSensingQuantity()
    {
        click(Child<QAbstractButton>(m_setup, QStringLiteral("pbt_sensorlst")));
        auto* page = WaitForVisible<Device_Sensorlst>(m_setup, QStringLiteral("the sensing quantity page"));
        waitForQuiet();
        shoot(QStringLiteral("06-sensing-quantity.png"));
        click(Child<QAbstractButton>(page, QStringLiteral("pbt_return")));
        WaitFor(QStringLiteral("the sensing quantity page to close"),
                [&]() { return Visible<Device_Sensorlst>(m_setup) == nullptr; });
    }

    // The Modbus page, and its address popup opened by a click on the address row.
    void showModbus()
    {
        click(Child<QAbstractButton>(m_setup, QStringLiteral("pbt_modbus")));
        auto* page = WaitForVisible<Device_Modbus>(m_setup, QStringLiteral("the Modbus page"));
        waitForQuiet();
        QTest::mouseClick(Child<QWidget>(page, QStringLiteral("wd_address")), Qt::LeftButton);
        auto* popup = WaitForVisible<Device_Modbus_address>(page, QStringLiteral("the Modbus address popup"));
        shoot(QStringLiteral("07-modbus-popup.png"));
        click(Child<QAbstractButton>(popup, QStringLiteral("ptb_cancel")));
        WaitFor(QStringLiteral("the address popup to close"),
                [&]() { return Visible<Device_Modbus_address>(page) == nullptr; });
        click(Child<QAbstractButton>(page, QStringLiteral("pbt_return")));
        WaitFor(QStringLiteral("the Modbus page to close"),
                [&]() { return Visible<Device_Modbus>(m_setup) == nullptr; });
    }

    // The upgrade page: the sample file is chosen (in place of the file dialog), "Ok" starts the
    // transfer, and the picture is taken with the progress bar part-way.
    void showFirmwareTransfer()
    {
        const QString firmware = m_firmware;
        Device_Firmupdate::setFileChooser(
            [firmware](QWidget*, const QString&, const QString&) { return firmware; });
        waitForQuiet();
        click(Child<QAbstractButton>(m_setup, QStringLiteral("pbt_upgrade")));
        auto* page = WaitForVisible<Device_Firmupdate>(m_setup, QStringLiteral("the firmware upgrade page"));
        waitForQuiet();
        click(Child<QAbstractButton>(page, QStringLiteral("pushButton")));
        // An accepted file that the sensor may take offers the upgrade with "Cancel" beside "Ok".
        auto* cancel = Child<QAbstractButton>(page, QStringLiteral("ptb_cancel"));
        WaitFor(QStringLiteral("the upgrade offer (is the sample file made for this station?)"),
                [&]() { return cancel->isVisible(); });
        waitForQuiet();
        click(Child<QAbstractButton>(page, QStringLiteral("ptb_ok")));

        auto* bar = Child<QProgressBar>(page, QStringLiteral("progressBar"));
        WaitFor(QStringLiteral("the transfer to pass 20 %"),
                [&]() {
                    if (!bar->isVisible() || bar->value() > kProgressHigh)
                        throw StepFailed("the transfer did not show its progress part-way; slow the "
                                         "station down (kzstation --chunk-delay-ms)");
                    return bar->value() >= kProgressLow;
                },
                kTransferTimeoutMs);
        shoot(QStringLiteral("08-firmware-transfer.png"), 0);
        auto* ok = Child<QAbstractButton>(page, QStringLiteral("ptb_ok"));
        WaitFor(QStringLiteral("the end of the transfer"), [&]() { return ok->isVisible(); },
                kTransferTimeoutMs);
        if (cancel->isVisible())
            throw StepFailed("the firmware transfer failed");
        Say(QStringLiteral("firmware transfer completed"));
        Device_Firmupdate::setFileChooser({});
    }

    // Clicks a button as a user would (through the window's input path, so a modal page or a
    // toast that blocks the input blocks this click too).
    void click(QAbstractButton* button)
    {
        WaitFor("the button " + button->objectName() + " to be usable",
                [button]() { return button->isVisible() && button->isEnabled(); });
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Until no toast and no busy overlay shows: a toast blocks the window's input while it shows
    // and would cover the pictures.
    void waitForQuiet()
    {
        WaitFor(QStringLiteral("the toasts to go"),
                [this]() {
                    return Visible<Toast>(&m_window) == nullptr && Visible<LoadingDialog>(&m_window) == nullptr;
                },
                kToastTimeoutMs);
    }

    void shoot(const QString& name, int settleMs = kSettleMs)
    {
        QTest::qWait(settleMs);
        if (!grab(name))
            throw StepFailed(("cannot save " + name).toStdString());
    }

    bool grab(const QString& name)
    {
        QCoreApplication::processEvents();
        QScreen* screen = m_window.screen();
        const QPixmap pixmap = screen != nullptr ? screen->grabWindow(m_window.winId()) : QPixmap();
        const QString path = QDir(m_outDir).filePath(name);
        if (pixmap.isNull() || !pixmap.save(path, "PNG"))
            return false;
        Say(QStringLiteral("saved %1 (%2 x %3)").arg(path).arg(pixmap.width()).arg(pixmap.height()));
        return true;
    }

    MainWindow& m_window;
    QString m_outDir;
    QString m_password;
    QString m_firmware;
    Device_Setup* m_setup = nullptr;
};

} // namespace

int main(int argc, char* argv[])
{
    // The program's own start-up (app/main.cpp), then the walk instead of the user.
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Saves screenshots of the program's pages."));
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder for the PNG files."),
                                       QStringLiteral("dir"));
    const QCommandLineOption passwordOption(QStringLiteral("password"),
                                            QStringLiteral("The station's communication password."),
                                            QStringLiteral("text"));
    const QCommandLineOption firmwareOption(QStringLiteral("firmware"),
                                            QStringLiteral("A .REL file made for the station."),
                                            QStringLiteral("path"));
    parser.addOptions({outOption, passwordOption, firmwareOption});
    parser.process(app);
    if (!parser.isSet(outOption) || !parser.isSet(passwordOption) || !parser.isSet(firmwareOption)) {
        Say(QStringLiteral("--out, --password and --firmware are needed"));
        return kExitUsage;
    }
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        Say(QStringLiteral("needs an X display (platform xcb), not %1").arg(QGuiApplication::platformName()));
        return kExitUsage;
    }
    const QString outDir = parser.value(outOption);
    if (!QDir().mkpath(outDir)) {
        Say(QStringLiteral("cannot make the folder %1").arg(outDir));
        return kExitUsage;
    }

    KzInitPages();
    QScreen* screen = QGuiApplication::primaryScreen();
    SetWindowSizeFromScreen(screen->availableGeometry());
    SetDpiScaleFromScreen(*screen);
    MainWindow window;
    kzplatform::StartUp();
    window.show();

    Walk walk(window, outDir, parser.value(passwordOption), parser.value(firmwareOption));
    int status = 0;
    QTimer::singleShot(0, &app, [&]() {
        try {
            walk.run();
            Say(QStringLiteral("all screenshots saved"));
        } catch (const StepFailed& failure) {
            Say(QStringLiteral("FAILED: %1").arg(QString::fromStdString(failure.what())));
            walk.saveFailure();
            status = kExitFailed;
        }
        window.close();
        app.quit();
    });
    app.exec();
    return status;
}
