#pragma once

#include "firmwarerecord.h"
#include "globals.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QWidget>

class HttpClient;
class LoadingDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class Threadupdatefireware;
class Ui_Device_Firmware;

// Firmware maintenance from the cloud, a full page. The top block shows the connected sensor's
// controller model, firmware version and modify time (read when the page is built and on
// "Check"). The tool box has one page per firmware model (the model table of firmwarerecord.h)
// with the version and file name the firmware list document publishes for it: "Download" fetches
// the file into the firmware folder, "Update" (once the file is there) sends it to the sensor on
// the firmware-transfer thread behind the busy overlay.
//
// The page fills the program-wide firmware list from the cached document when it is built, then
// asks the server for the document; a good reply replaces the list and the cache.
//
// A download arrives under the model's temporary name and becomes the file of the record's url
// only once its MD5 digest equals the record's md5; a file is sent to the sensor only while its
// digest still equals it. Only https URLs are fetched, and a url whose last segment is not a plain
// file name is refused. One download runs at a time: pressing another model button abandons it.
// A firmware folder that cannot be made, or in which the download's file cannot be created, is
// reported with a toast.
//
// Nothing in the program opens this page; showfirmwarefiles() opens the firmware file list page
// over it.
class Device_Firmware : public QWidget {
    Q_OBJECT

public:
    explicit Device_Firmware(QWidget* parent);
    ~Device_Firmware() override;

    // Does nothing (the page has no row buttons). Not a slot, so that the by-name connection of
    // the form does not look for an object "state".
    void on_state_clicked();

public slots:
    void on_pbt_return_clicked();
    void showfirmwarefiles();
    void checkFirmware();
    void initHttpsclient();
    void getKzSensorjson();
    void downloadSensorfirmware(int style);
    void showfilelst();
    void deleteSensorfirmware();
    void deleteReltempfirmware(QString value);
    void renameReltempfirmare(QString newvalue, QString oldvalue);
    void postFinishSlot(int statusCode, QByteArray& response);
    void postfileFinishSlot(int statusCode);
    void httpErrorSlot(QNetworkReply::NetworkError err);
    void postProgressSlot(int progress);
    void loadCloundFirmware(int index);
    void on_pbtn_uswd_clicked();
    void on_pbtn_usmw_clicked();
    void on_pbtn_mw_clicked();
    void loadKzSensorjson();
    void loadlocalFirmware();
    void threadResults(int result);
    QString getKzSensorpath();
    void on_pushButton_7_clicked();

private:
    // The widgets of one model's page (model number 1 to 3).
    struct ModelWidgets {
        QLabel* version;
        QPushButton* button;
        QLabel* fileName;
        QProgressBar* bar;
    };
    ModelWidgets modelWidgets(int model) const;
    // A model button was pressed.
    void modelButtonClicked(int model);

    Ui_Device_Firmware* ui;
    HttpClient* m_httpClient;
    int m_requestKind;
    QProgressBar* m_progressBar;
    QString m_firmwarePath;
    QString m_firmwareTime;
    QString m_firmwareVersion;
    LoadingDialog* m_loadingDialog;
    int m_controllerType;
    // The record whose file the running (or last) download fetches.
    FirmwareRecord m_download;
    // The sensor of the running update (kept alive while it runs) and the update's thread.
    KzSensorHold m_transferSensor;
    QPointer<Threadupdatefireware> m_thread;
};
