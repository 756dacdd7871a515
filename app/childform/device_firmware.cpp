/*
 * Runs the cloud firmware page for three sensor models, each with a version label, file name
 * label, button and progress bar picked by modelWidgets. One HttpClient serves both the firmware
 * list request and the downloads. m_requestKind records which is pending (0 for the list, a model
 * number for a download), so the finish slots know what arrived. The list is shown first from the
 * disk cache, then replaced by the fresh reply, which is written back to the cache. A button
 * reading "Download" fetches and md5-checks the file; "Update" sends the stored file to the sensor
 * on the transfer thread.
 */
#include "device_firmware.h"
#include "ui_device_firmware.h"

#include "KzSensor.h"
#include "KzString.h"
#include "device_firmwarelst.h"
#include "firmwarefile.h"
#include "firmwarelist.h"
#include "httpclient.h"
#include "loadingdialog.h"
#include "firmwareupdatestart.h"
#include "thread.h"
#include "toast.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>

#include <map>
#include <string>

namespace {

// The file name label shows the stored name without its extension (the last 4 characters); a
// name shorter than that is shown whole.
QString ShownFileName(const QString& name)
{
    // Example: a stored name "fw.REL" shows as "fw"; a three-character name is shown as it is.
    return name.size() >= 4 ? name.left(name.size() - 4) : name;
}

// The temporary download name of a model, or an empty text for a number outside the table.
QString TemporaryName(int model)
{
    // A model's download is written under this fixed name in the firmware folder until the md5
    // check passes and it is renamed.
    const FirmwareModel* entry = FirmwareModelByNumber(model);
    return entry != nullptr ? QString::fromLatin1(entry->temporaryName) : QString();
}

} // namespace

Device_Firmware::Device_Firmware(QWidget* parent)
    : QWidget(parent),
      ui(new Ui_Device_Firmware),
      m_httpClient(nullptr),
      m_requestKind(0),
      m_progressBar(nullptr),
      m_loadingDialog(nullptr),
      m_controllerType(0)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    // The page has no window frame; widget_3 carries the background image.
    setWindowFlags(Qt::FramelessWindowHint);
    ui->widget_3->setStyleSheet(QStringLiteral("QWidget#widget_3{border:0px;border-image: url(:/img/bg.png);}"));

    // Order matters. The sensor labels are filled first, the client must exist before
    // getKzSensorjson uses it, and the cached list is shown before the network reply replaces it.
    checkFirmware();
    initHttpsclient();
    loadlocalFirmware();
    getKzSensorjson();
}

Device_Firmware::~Device_Firmware()
{
    // The client was created without a parent, so the page deletes it itself.
    delete m_httpClient;
    m_httpClient = nullptr;
    // An update works on the sensor until it ends; a page that goes away meanwhile (the program
    // closing) lets it finish rather than leave a half-written firmware.
    if (m_thread != nullptr && m_thread->isRunning())
        m_thread->wait();
    delete ui;
}

// Models 1, 2 and 3 map to their widget groups. Any other number gives four null pointers, which
// the download finish slot and the running-download cleanup check for.
Device_Firmware::ModelWidgets Device_Firmware::modelWidgets(int model) const
{
    switch (model) {
    case 1:
        return {ui->lbl_mw_clound_version, ui->pbtn_mw, ui->lbl_mw_clound_filename, ui->pBar_mw};
    case 2:
        return {ui->lbl_usmw_clound_version, ui->pbtn_usmw, ui->lbl_usmw_clound_filename, ui->pBar_usmw};
    case 3:
        return {ui->lbl_uswd_clound_version, ui->pbtn_uswd, ui->lbl_uswd_clound_filename, ui->pBar_uswd};
    default:
        return {nullptr, nullptr, nullptr, nullptr};
    }
}

void Device_Firmware::on_pbt_return_clicked()
{
    close();
}

void Device_Firmware::showfirmwarefiles()
{
    auto* page = new Device_Firmwarelst(this);
    page->setGeometry(rect());
    page->show();
}

void Device_Firmware::checkFirmware()
{
    const QString unknown = tr("Unknown");
    // Without a sensor every label reads "Unknown" and no query is made.
    if (m_kzSensor == nullptr) {
        ui->lbl_cur_controltype->setText(tr("Controller") + QLatin1Char(':') + unknown);
        ui->lbl_cur_version->setText(tr("Version") + QLatin1Char(':') + unknown);
        ui->lbl_cur_modifytime->setText(tr("Modify time") + QLatin1Char(':') + unknown);
        Toast::showTip(tr("Device not connected"), this);
        return;
    }
    // The full controller type goes to ModelNameFromCode, so the controller name shows even when
    // the firmware query fails.
    const int code = m_kzSensor->m_baseProperty->controllertype;
    std::wstring text;
    std::wstring version;
    std::wstring modifyTime;
    const int result = m_kzSensor->CheckFirmware(text, version, modifyTime);
    ui->lbl_cur_controltype->setText(tr("Controller") + QLatin1Char(':') + ModelNameFromCode(code));
    if (result == 0) {
        // The version is the reply's version field; its 4-character first field is no version.
        ui->lbl_cur_version->setText(tr("Version") + QLatin1Char(':') + QString::fromStdWString(version));
        ui->lbl_cur_modifytime->setText(tr("Modify time") + QLatin1Char(':') + QString::fromStdWString(modifyTime));
        Toast::showTip(tr("Device check firmware ok"), this);
    } else {
        ui->lbl_cur_version->setText(tr("Version") + QLatin1Char(':') + unknown);
        ui->lbl_cur_modifytime->setText(tr("Modify time") + QLatin1Char(':') + unknown);
        Toast::showTip(tr("Device check firmware error"), this);
    }
}

void Device_Firmware::initHttpsclient()
{
    m_httpClient = new HttpClient();
    connect(m_httpClient, &HttpClient::postFinish, this, &Device_Firmware::postFinishSlot);
    connect(m_httpClient, &HttpClient::postfileFinish, this, &Device_Firmware::postfileFinishSlot);
    connect(m_httpClient, &HttpClient::postProgress, this, &Device_Firmware::postProgressSlot);
    connect(m_httpClient, &HttpClient::httpError, this, &Device_Firmware::httpErrorSlot);
}

void Device_Firmware::on_state_clicked() {}

void Device_Firmware::getKzSensorjson()
{
    // Kind 0 marks the list request; postFinishSlot ignores any reply while a download kind is
    // set.
    m_requestKind = 0;
    m_httpClient->request(HttpClient::ListRequest, FirmwareListUrl(), QString(), QString());
}

// style is the model number (1 to 3). It becomes m_requestKind before any check, so the finish
// slots treat the next reply as that model's download.
void Device_Firmware::downloadSensorfirmware(int style)
{
    if (m_progressBar != nullptr)
        m_progressBar->show();
    m_requestKind = style;
    // A negative index means the list holds no record for this model.
    const int index = ModelIndex(style);
    if (index < 0) {
        Toast::showTip(tr("The firmware file was not found"), this);
        return;
    }
    // Only an https url whose last segment is a plain file name is fetched.
    const FirmwareRecord& record = m_vecFirmwareList.at(index);
    if (!IsAllowedFirmwareUrl(record.url) || FirmwareStoreName(record).isEmpty()) {
        qDebug() << "refused firmware url" << record.url;
        if (m_progressBar != nullptr)
            m_progressBar->hide();
        Toast::showTip(tr("The firmware file was not found"), this);
        return;
    }
    // A copy is kept so that a list arriving during the download does not change the name and
    // digest the finish slot checks.
    m_download = record;
    // The firmware folder must take the file: a folder that cannot be made, or a temporary file
    // that cannot be created in it, is reported instead of a download that never starts.
    if (EnsureFirmwareFolder())
        m_httpClient->request(HttpClient::Download, record.url, FirmwareFolderPath(), TemporaryName(style));
    // This covers both a folder that could not be made (no request at all) and a request that did
    // not start a download.
    if (!m_httpClient->isDownloading()) {
        if (m_progressBar != nullptr)
            m_progressBar->hide();
        Toast::showTip(tr("Unable to save firmware to the firmware folder"), this);
    }
}

void Device_Firmware::showfilelst()
{
    // An empty list leaves the labels and buttons as they are.
    if (m_vecFirmwareList.isEmpty())
        return;
    for (const FirmwareRecord& record : qAsConst(m_vecFirmwareList)) {
        int model = 0;
        // When several table entries share a type the last one wins. A record whose type matches
        // none keeps model 0 and is skipped.
        for (const FirmwareModel& entry : kFirmwareModels) {
            if (record.type == QLatin1String(entry.type))
                model = entry.number;
        }
        if (model == 0)
            continue;
        const ModelWidgets widgets = modelWidgets(model);
        const QString name = FileNameFromPath(record.url);
        widgets.fileName->setText(ShownFileName(name));
        widgets.version->setText(record.version);
        // "Update" only for a stored file that is the published one; any other file is fetched
        // again (the download replaces it).
        const QString storeName = FirmwareStoreName(record);
        const QString path = FirmwareFolderPath() + QLatin1Char('/') + storeName;
        if (model != 1)
            qDebug() << "destfile" << path;
        // Example: a stored file with a different md5 counts as absent, so the button says
        // "Download" and a fresh copy will replace it.
        const bool present = !storeName.isEmpty() && IsFile(path) && FirmwareMd5Matches(path, record.md5);
        widgets.button->setText(present ? tr("Update") : tr("Download"));
        widgets.bar->hide();
    }
}

void Device_Firmware::deleteSensorfirmware() {}

// The value is a file name inside the firmware folder; an empty name removes nothing.
void Device_Firmware::deleteReltempfirmware(QString value)
{
    const QString path = FirmwareFolderPath() + QLatin1Char('/') + value;
    if (!value.isEmpty() && QFile::exists(path))
        QFile::remove(path);
}

void Device_Firmware::renameReltempfirmare(QString newvalue, QString oldvalue)
{
    // The arguments reach ReplaceFirmwareFile as old name then new name, the reverse of this
    // method's parameter order.
    if (ReplaceFirmwareFile(oldvalue, newvalue))
        qDebug() << "File renamed successfully!";
    else
        qDebug() << "Failed to rename file!";
}

void Device_Firmware::postFinishSlot(int statusCode, QByteArray& response)
{
    // A reply that arrives while a download kind is set belongs to no list request and is ignored.
    if (response.isEmpty() || m_requestKind != 0)
        return;
    if (statusCode != 200) {
        // A failed status empties the list in memory but leaves the labels and the cache file
        // untouched.
        m_vecFirmwareList.clear();
        return;
    }
    // A document that cannot be read leaves the list and the cache as they were.
    FirmwareListReading reading = ReadFirmwareList(response);
    if (!reading.ok) {
        qDebug() << "firmware list refused:" << reading.error;
        return;
    }
    m_vecFirmwareList = std::move(reading.records);
    // The cache is replaced whole or not at all; the firmware folder is not made for it.
    QSaveFile cache(getKzSensorpath());
    // QSaveFile discards its temporary copy when not committed, so a failed open or short write
    // keeps the old cache file while the list in memory is already new.
    if (cache.open(QIODevice::WriteOnly) && cache.write(response) == response.size())
        cache.commit();
    showfilelst();
}

void Device_Firmware::postfileFinishSlot(int statusCode)
{
    if (m_progressBar != nullptr)
        m_progressBar->hide();
    if (statusCode == 200) {
        // A file transfer of kind 0 is a list saved to disk; it is read back from the cache and
        // shown.
        if (m_requestKind == 0) {
            loadKzSensorjson();
            showfilelst();
            return;
        }
        const ModelWidgets widgets = modelWidgets(m_requestKind);
        const QString temporary = TemporaryName(m_requestKind);
        const QString finalName = FirmwareStoreName(m_download);
        // A model outside 1 to 3, or a record without a usable store name, ends the handling here.
        if (widgets.button == nullptr || finalName.isEmpty())
            return;
        // Only the published file is kept: a download whose digest differs is thrown away.
        if (!FirmwareMd5Matches(FirmwareFolderPath() + QLatin1Char('/') + temporary, m_download.md5)) {
            deleteReltempfirmware(temporary);
            Toast::showTip(tr("Device check firmware file error"), this);
            return;
        }
        // The rename replaces any earlier stored file. The button turns to "Update" only when the
        // final file then exists.
        renameReltempfirmare(finalName, temporary);
        if (IsFile(FirmwareFolderPath() + QLatin1Char('/') + finalName))
            widgets.button->setText(tr("Update"));
        return;
    }
    // Any other status discards the partial temporary file of a model download.
    if (m_requestKind != 0)
        deleteReltempfirmware(TemporaryName(m_requestKind));
}

void Device_Firmware::httpErrorSlot(QNetworkReply::NetworkError /*err*/) {}

void Device_Firmware::postProgressSlot(int progress)
{
    if (m_progressBar == nullptr)
        return;
    // The maximum is set on each call because m_progressBar may point to a different model's bar
    // after every click.
    m_progressBar->setMaximum(100);
    m_progressBar->setValue(progress);
}

// index is a model number. Every refusal goes through fail, which shows the reason and hides the
// bar shown above.
void Device_Firmware::loadCloundFirmware(int index)
{
    if (m_progressBar != nullptr)
        m_progressBar->show();
    const auto fail = [this](const QString& text) {
        Toast::showTip(text, this);
        if (m_progressBar != nullptr)
            m_progressBar->hide();
    };
    if (m_kzSensor == nullptr) {
        fail(tr("Device not connected"));
        return;
    }
    const FirmwareModel* model = FirmwareModelByNumber(index);
    const int recordIndex = ModelIndex(index);
    if (model == nullptr || m_vecFirmwareList.isEmpty() || recordIndex < 0) {
        fail(tr("Unable to find firmware, please go to the firmware list to download"));
        return;
    }
    const FirmwareRecord record = m_vecFirmwareList.at(recordIndex);
    if (FileNameFromPath(record.url).isEmpty()) {
        fail(tr("The firmware file name is empty"));
        return;
    }
    const QString storeName = FirmwareStoreName(record);
    const QString path = FirmwareFolderPath() + QLatin1Char('/') + storeName;
    if (storeName.isEmpty() || !IsFile(path)) {
        fail(tr("Unable to find firmware, please go to the firmware list to download"));
        return;
    }
    uint16_t modelCode = 0;
    std::map<std::wstring, std::wstring> fields;
    std::wstring modifyTime;
    if (ReadRelHeader(path.toStdWString(), modelCode, fields, modifyTime) != 0) {
        fail(tr("Device check firmware file error"));
        return;
    }
    // The header's model code is compared with the controller type the table gives for the clicked
    // model, not with the connected sensor's.
    if (modelCode != model->controllerType) {
        fail(tr("Device firmware file unsupport"));
        return;
    }
    // Only the published file goes to the sensor.
    if (!FirmwareMd5Matches(path, record.md5)) {
        fail(tr("Device check firmware file error"));
        return;
    }
    // The update keeps the sensor alive until it ends, whatever happens to m_kzSensor meanwhile.
    KzSensorHold sensor = KzSensorHold::connected();

    // These record what is being sent; m_controllerType also becomes the model code passed to the
    // transfer.
    m_controllerType = model->controllerType;
    m_firmwarePath = path;
    m_firmwareVersion = QString::fromStdWString(fields[L"version"]);
    m_firmwareTime = QString::fromStdWString(modifyTime);

    if (m_loadingDialog == nullptr)
        m_loadingDialog = LoadingDialog::showOver(this, rect());

    // Stored in the member so the sensor stays alive until threadResults releases it.
    m_transferSensor = sensor;
    m_thread = StartFirmwareUpdate(sensor, m_firmwarePath, m_controllerType, this, &Device_Firmware::threadResults);
}

void Device_Firmware::modelButtonClicked(int model)
{
    const ModelWidgets widgets = modelWidgets(model);
    // One transfer at a time: a running download is abandoned (its temporary file removed).
    if (m_httpClient->isDownloading()) {
        m_httpClient->abortDownload();
        const ModelWidgets running = modelWidgets(m_requestKind);
        if (running.bar != nullptr)
            running.bar->hide();
    }
    m_progressBar = widgets.bar;
    m_progressBar->setValue(0);
    // The choice follows the button's translated text, as set by showfilelst and
    // postfileFinishSlot.
    if (widgets.button->text() == tr("Download"))
        downloadSensorfirmware(model);
    else
        loadCloundFirmware(model);
}

void Device_Firmware::on_pbtn_uswd_clicked()
{
    modelButtonClicked(3);
}

void Device_Firmware::on_pbtn_usmw_clicked()
{
    modelButtonClicked(2);
}

void Device_Firmware::on_pbtn_mw_clicked()
{
    modelButtonClicked(1);
}

void Device_Firmware::loadKzSensorjson()
{
    const QString path = getKzSensorpath();
    if (!IsFile(path))
        return;
    QFile file(path);
    // A cache larger than kMaxFirmwareListBytes is not read, so the page keeps whatever list it
    // had.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFirmwareListBytes)
        return;
    const QByteArray text = file.readAll();
    file.close();
    FirmwareListReading reading = ReadFirmwareList(text);
    // A document that fails to parse or holds no groups leaves the list unchanged.
    if (!reading.ok || reading.groups == 0)
        return;
    m_vecFirmwareList = std::move(reading.records);
}

void Device_Firmware::loadlocalFirmware()
{
    loadKzSensorjson();
    showfilelst();
}

// The bar is set to 100, the overlay closes and the sensor is released before the outcome toast.
// The bar is then hidden.
void Device_Firmware::threadResults(int result)
{
    if (m_progressBar != nullptr)
        m_progressBar->setValue(100);
    if (m_loadingDialog != nullptr) {
        m_loadingDialog->close();
        m_loadingDialog = nullptr;
    }
    m_transferSensor.reset();
    Toast::showTip(result == 0 ? tr("Firmware update succeeded") : tr("Firmware update failed"), this);
    if (m_progressBar != nullptr)
        m_progressBar->hide();
}

QString Device_Firmware::getKzSensorpath()
{
    return FirmwareCachePath();
}

// The refresh button only queries the sensor's firmware again; the list and any download are left
// as they are.
void Device_Firmware::on_pushButton_7_clicked()
{
    checkFirmware();
}
