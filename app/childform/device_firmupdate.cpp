/*
 * Drives the upgrade page through one integer, m_opindex, which showOpindex turns into text and
 * button visibility and on_ptb_ok_clicked turns into an action. checkFirmware fills the device
 * fields once at construction. loadFile sets the file fields and the state together, and dropFile
 * clears them back to state 0. updateFirmware reads the accepted header again, starts the transfer
 * with threadResults as its callback and starts m_timer. slotTimeout then polls m_transferSensor's
 * progress until threadResults stops the timer and releases the sensor.
 */
#include "device_firmupdate.h"
#include "ui_device_firmupdate.h"

#include "KzSensor.h"
#include "firmwarefile.h"
#include "firmwarerecord.h"
#include "loadingdialog.h"
#include "firmwareupdatestart.h"
#include "thread.h"
#include "toast.h"

#include <QColor>
#include <QFileDialog>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace {

// Display states: what the page shows and what "Ok" does.
enum State {
    StateCurrent = 0,     // the sensor's firmware; Ok closes
    StateLatest = 1,      // the file is the sensor's firmware; Ok closes
    StateAskFile = 2,     // upgrade offered; Ok sends the file
    StateUpgrading = 3,   // transfer running
    StateCompleted = 4,   // transfer done; Ok closes
    StateError = 5,       // transfer failed; Ok ("Retry") sends again
    StateUnsupported = 6, // the file cannot be used; Ok closes
};

// The bar and the percentage label are refreshed at most twice a second while a transfer runs.
constexpr int kProgressIntervalMs = 500;

// One chooser serves all pages and lives in a function-local static, so it exists before the first
// page is built. An empty std::function makes loadFirmware fall back to QFileDialog.
Device_Firmupdate::FileChooser& Chooser()
{
    static Device_Firmupdate::FileChooser chooser;
    return chooser;
}

// The last two characters of a version (the whole text when shorter): a firmware whose version
// ends otherwise than the sensor's is not for it (the controller checks the same characters).
QString VersionTail(const QString& version)
{
    return version.right(2);
}

} // namespace

Device_Firmupdate::Device_Firmupdate(QWidget* parent)
    : QWidget(parent),
      ui(new Ui_Device_Firmupdate),
      m_fileModelCode(0),
      m_parent(parent),
      m_opindex(StateCurrent),
      m_timer(nullptr),
      m_loadingDialog(nullptr),
      m_controllerType(0)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);

    m_tipCompleted = tr("Upgrade completed \nThe current firmware version is %1 \nPlease restart the app or reconnect to WiFi");
    m_tipError = tr("Upgrade error \nThe current firmware version is %1");
    m_tipCurrent = tr("The current firmware version is %1\nModify time is %2");
    m_tipAskFile = tr("The current file firmware version is %1\nbeing upgraded?");
    m_tipLatest = tr("Currently the latest version, no upgrade required");
    m_tipAskLatest = tr("Is the latest firmware version %1 \nbeing upgraded?");
    m_tipUpgrading = tr("The latest firmware version is %1 \nbeing upgraded...");
    m_tipUnsupported = tr("The current file firmware version is %1\nnot support upgrading");

    // checkFirmware must run before the first showOpindex so that state 0 shows the device
    // version. Without a sensor the device fields stay empty, and loadFile later refuses every
    // file.
    m_opindex = StateCurrent;
    checkFirmware();
    showOpindex(m_opindex);

    // The timer is made after the first display and stays stopped until updateFirmware starts it;
    // as a child of the page it is deleted with it.
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &Device_Firmupdate::slotTimeout);
}

Device_Firmupdate::~Device_Firmupdate()
{
    // The transfer works on the sensor until it ends; a page that goes away meanwhile (the program
    // closing) lets it finish rather than leave a half-written firmware.
    if (m_thread != nullptr && m_thread->isRunning())
        m_thread->wait();
    delete ui;
}

void Device_Firmupdate::setFileChooser(FileChooser chooser)
{
    Chooser() = std::move(chooser);
}

void Device_Firmupdate::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 128));
}

void Device_Firmupdate::on_ptb_cancel_clicked()
{
    close();
}

void Device_Firmupdate::on_ptb_ok_clicked()
{
    // Ok's meaning follows the shown state. Only the offer and the error display start a transfer,
    // every other listed state closes the page, and an unknown value does nothing.
    switch (m_opindex) {
    case StateAskFile:
    case StateError:
        updateFirmware();
        break;
    case StateCurrent:
    case StateLatest:
    case StateUpgrading:
    case StateCompleted:
    case StateUnsupported:
        close();
        break;
    default:
        break;
    }
}

void Device_Firmupdate::on_pushButton_clicked()
{
    loadFirmware();
}

void Device_Firmupdate::checkFirmware()
{
    if (m_kzSensor == nullptr) {
        Toast::showTip(tr("Device check firmware error"), m_parent);
        return;
    }
    // Only the low 16 bits of the controller type are kept, because loadFile compares them with
    // the 16-bit model code read from a file header.
    m_controllerType = static_cast<uint16_t>(m_kzSensor->m_baseProperty->controllertype & 0xFFFF);
    std::wstring text;
    std::wstring version;
    std::wstring modifyTime;
    const int result = m_kzSensor->CheckFirmware(text, version, modifyTime);
    // A non-zero result leaves the device fields as they were, which at construction means empty.
    if (result == 0) {
        m_deviceText = QString::fromStdWString(text);
        m_deviceVersion = QString::fromStdWString(version);
        m_deviceModifyTime = QString::fromStdWString(modifyTime);
        Toast::showTip(tr("Device check firmware ok"), m_parent);
    } else {
        Toast::showTip(tr("Device check firmware error"), m_parent);
    }
}

void Device_Firmupdate::loadFirmware()
{
    const QString caption = tr("Open REL Files");
    const QString filter = tr("REL Files(*REL *rel)");
    // A set chooser replaces the dialog entirely. An empty path (cancelled) leaves the page and
    // any accepted file unchanged.
    const QString path = Chooser() ? Chooser()(this, caption, filter)
                                   : QFileDialog::getOpenFileName(this, caption, QString(), filter);
    if (path.isEmpty())
        return;
    loadFile(path);
}

void Device_Firmupdate::loadCloundFirmware()
{
    // Uses the first record of the list. The file is looked for by the last path segment of its
    // url inside the firmware folder; nothing is downloaded here.
    if (m_vecFirmwareList.isEmpty() || !EnsureFirmwareFolder()) {
        Toast::showTip(tr("Unable to find firmware, please go to the firmware list to download"), m_parent);
        return;
    }
    const QString path = FirmwareFolderPath() + QLatin1Char('/') + FileNameFromPath(m_vecFirmwareList.first().url);
    if (!IsFile(path)) {
        Toast::showTip(tr("Unable to find firmware, please go to the firmware list to download"), m_parent);
        return;
    }
    loadFile(path);
}

void Device_Firmupdate::dropFile()
{
    // With the path and model code cleared and state 0 shown, Ok only closes, so nothing can be
    // sent until another file is accepted.
    m_firmwarePath.clear();
    m_fileModelCode = 0;
    m_opindex = StateCurrent;
    showOpindex(m_opindex);
}

void Device_Firmupdate::loadFile(const QString& path)
{
    uint16_t modelCode = 0;
    std::map<std::wstring, std::wstring> fields;
    std::wstring modifyTime;
    // A header that cannot be read drops any file accepted earlier. The model mismatch below keeps
    // it instead.
    if (ReadRelHeader(path.toStdWString(), modelCode, fields, modifyTime) != 0) {
        dropFile();
        Toast::showTip(tr("Device check firmware file error"), m_parent);
        return;
    }
    // Made for another controller: the page goes on offering what it offered before.
    if (modelCode != m_controllerType) {
        Toast::showTip(tr("Device firmware file unsupport"), m_parent);
        return;
    }

    // operator[] yields an empty version when the header has no "version" field; the check below
    // catches that.
    const QString fileVersion = QString::fromStdWString(fields[L"version"]);
    const QString fileModifyTime = QString::fromStdWString(modifyTime);
    // Without both versions the file cannot be judged; it is not taken, so that what "Ok" sends
    // is always the file the page shows.
    if (m_deviceVersion.isEmpty()) {
        Toast::showTip(tr("Device check firmware error"), m_parent);
        return;
    }
    if (fileVersion.isEmpty()) {
        Toast::showTip(tr("Device check firmware file error"), m_parent);
        return;
    }

    m_firmwarePath = path;
    m_fileModelCode = modelCode;
    m_fileModifyTime = fileModifyTime;
    m_fileVersion = fileVersion;

    // Example: equal versions with different modify times offer the file, and equal versions and
    // times mean the sensor already runs it. With versions "1.2.07" and "1.3.07" the tails match
    // and the file is offered; with "1.3.08" it is refused as unsupported.
    if (m_fileVersion == m_deviceVersion)
        m_opindex = m_fileModifyTime != m_deviceModifyTime ? StateAskFile : StateLatest;
    else
        m_opindex = VersionTail(m_fileVersion) != VersionTail(m_deviceVersion) ? StateUnsupported : StateAskFile;
    showOpindex(m_opindex);
}

void Device_Firmupdate::showOpindex(int mode)
{
    switch (mode) {
    case StateCurrent:
        ui->label_tip->setText(m_tipCurrent.arg(QStringLiteral("V") + m_deviceVersion, m_deviceModifyTime));
        break;
    case StateLatest:
        ui->label_tip->setText(m_tipLatest);
        break;
    case StateAskFile:
        ui->label_tip->setText(m_tipAskFile.arg(m_fileVersion));
        break;
    case StateUpgrading:
        ui->label_tip->setText(m_tipUpgrading.arg(m_fileVersion));
        break;
    case StateCompleted:
        ui->label_tip->setText(m_tipCompleted.arg(m_fileVersion));
        ui->ptb_ok->setText(tr("Complete"));
        break;
    case StateError:
        ui->label_tip->setText(m_tipError.arg(m_fileVersion));
        ui->ptb_ok->setText(tr("Retry"));
        break;
    case StateUnsupported:
        ui->label_tip->setText(m_tipUnsupported.arg(m_fileVersion));
        break;
    // An unknown state returns before the shared button settings, leaving the page as it was.
    default:
        return;
    }
    // Cancel shows only in the two states where Ok would start a transfer. The progress bar and
    // its label show only while one runs.
    const bool upgrading = mode == StateUpgrading;
    ui->ptb_ok->setVisible(!upgrading);
    ui->ptb_cancel->setVisible(mode == StateAskFile || mode == StateError);
    ui->progressBar->setVisible(upgrading);
    ui->label_progress->setVisible(upgrading);
    // Each new transfer restarts the bar and label at 0 rather than showing the previous run's
    // 100.
    if (upgrading) {
        ui->progressBar->setValue(0);
        ui->label_progress->setText(QStringLiteral("0%"));
    }
}

void Device_Firmupdate::updateFirmware()
{
    // The path is empty after dropFile, and the file may have been removed since it was accepted.
    if (!IsFile(m_firmwarePath)) {
        Toast::showTip(tr("Firmware file not exist"), m_parent);
        return;
    }
    // The file must still be the one whose header was checked and shown.
    uint16_t modelCode = 0;
    std::map<std::wstring, std::wstring> fields;
    std::wstring modifyTime;
    // Any difference from the accepted model code, version or modify time sends the page back to
    // state 0 instead of sending a changed file.
    if (ReadRelHeader(m_firmwarePath.toStdWString(), modelCode, fields, modifyTime) != 0 ||
        modelCode != m_fileModelCode || QString::fromStdWString(fields[L"version"]) != m_fileVersion ||
        QString::fromStdWString(modifyTime) != m_fileModifyTime) {
        dropFile();
        Toast::showTip(tr("Device check firmware file error"), m_parent);
        return;
    }
    // The transfer keeps the sensor alive until it ends, whatever happens to m_kzSensor meanwhile.
    KzSensorHold sensor = KzSensorHold::connected();
    // Without a connected sensor the state stays as it was, so Ok still offers the transfer.
    if (!sensor) {
        Toast::showTip(tr("Firmware update failed"), m_parent);
        return;
    }

    // The state changes before the transfer starts, which hides Ok, so the page can neither be
    // closed from its buttons nor start a second transfer while this one runs.
    m_opindex = StateUpgrading;
    showOpindex(m_opindex);
    if (m_loadingDialog == nullptr)
        m_loadingDialog = LoadingDialog::showOver(this, rect());

    // Stored in the member so that slotTimeout reads progress from the same sensor the thread
    // works on.
    m_transferSensor = sensor;
    m_thread = StartFirmwareUpdate(sensor, m_firmwarePath, m_fileModelCode, this, &Device_Firmupdate::threadResults);
    m_timer->start(kProgressIntervalMs);
}

void Device_Firmupdate::slotTimeout()
{
    const KzSensor* sensor = m_transferSensor.get();
    if (sensor == nullptr)
        return;
    // Example: a progress of 41.6 rounds to 42 and shows "42%". The 'g' format prints a whole
    // number without a decimal point.
    const float progress = sensor->m_progress.load(std::memory_order_relaxed);
    const int percent = static_cast<int>(std::lround(progress));
    ui->progressBar->setValue(percent);
    ui->progressBar->repaint();
    ui->label_progress->setText(QString::number(static_cast<double>(percent), 'g', 6) + QLatin1Char('%'));
    // The poll stops itself once the progress reaches 100, even before the thread reports.
    if (progress >= 100.0f)
        m_timer->stop();
}

void Device_Firmupdate::threadResults(int result)
{
    // Stopping the timer first keeps a late tick from overwriting the final 100. Releasing
    // m_transferSensor afterwards makes any further tick return early.
    m_timer->stop();
    ui->progressBar->setValue(100);
    if (m_loadingDialog != nullptr) {
        m_loadingDialog->close();
        m_loadingDialog = nullptr;
    }
    m_transferSensor.reset();
    // 0 means success. Any other result leads to the error display, whose Ok retries with the same
    // accepted file.
    if (result == 0) {
        m_opindex = StateCompleted;
        showOpindex(m_opindex);
        Toast::showTip(tr("Firmware update succeeded"), m_parent);
    } else {
        m_opindex = StateError;
        showOpindex(m_opindex);
        Toast::showTip(tr("Firmware update failed"), m_parent);
    }
}
