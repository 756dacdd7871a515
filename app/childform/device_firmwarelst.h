#pragma once

#include "firmwarerecord.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QString>
#include <QWidget>

class HttpClient;
class QObject;
class QProgressBar;
class QPushButton;
class Ui_Device_Firmwarelst;

// Every descendant of `parent`: the direct children in their order, then, child after child, each
// child's own descendants. Empty for a null parent or one without children.
QList<QObject*> AllChildren(QObject* parent);

// The firmware file list, a full page titled "Firmware File". It fetches the firmware list
// document with its own HTTPS client when it opens and on its refresh button, and shows one row
// per record of the program-wide list: the type, the file name, a progress bar and one button
// that downloads the file into the firmware folder (cloud image) or deletes the local copy
// (delete image). A row's button image is its only state; the page shows no toasts.
//
// A download arrives under a temporary name and is stored under the last segment of the record's
// url only once its MD5 digest equals the record's md5; only https URLs whose last segment is a
// plain file name are fetched. One download runs at a time: another click abandons it and puts
// its row back to the cloud image.
class Device_Firmwarelst : public QWidget {
    Q_OBJECT

public:
    // The two looks of a row's button, told apart by exact comparison.
    static const QString kDownloadStyle;
    static const QString kDeleteStyle;

    explicit Device_Firmwarelst(QWidget* parent);
    ~Device_Firmwarelst() override;

    // A row button's click (connected in code; not a slot, so that the by-name connection of the
    // form does not look for an object "state").
    void on_state_clicked();

public slots:
    void initHttpsclient();
    void on_pbt_return_clicked();
    void getSensorfirmwarelst();
    void downloadSensorfirmware();
    void showfilelst();
    void deleteSensorfirmware();
    void postFinishSlot(int statusCode, QByteArray& response);
    void postfileFinishSlot(int statusCode);
    void httpErrorSlot(QNetworkReply::NetworkError err);
    void postProgressSlot(int progress);
    void on_pushButton_clicked();

private:
    // Deletes every row widget and the card's layout; no row is current any more.
    void clearRows();
    // Puts the current row back to idle with the given button style.
    void finishRow(const QString& style);

    Ui_Device_Firmwarelst* ui;
    HttpClient* m_httpClient;
    int m_requestKind;
    int m_currentIndex;
    QProgressBar* m_progressBar;
    QPushButton* m_stateButton;
    QList<QWidget*> m_rowWidgets;
    // The record whose file the running (or last) download fetches.
    FirmwareRecord m_download;
};
