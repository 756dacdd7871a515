#pragma once

#include "KzOnlineDevice.h"
#include "KzSensor.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>
#include <vector>

class AsyncSearchControllers;
class LoadingDialog;
class QCloseEvent;
class QMutex;
class QPaintEvent;
class QTimer;
class Ui_Device_Search;

// The device search dialog: finds sensor stations on the local networks and makes the last one
// found the connected sensor (m_kzSensor).
//
// The broadcast search runs on a worker thread (AsyncSearchControllers) that repeats search
// passes and appends each newly found station to m_vecDeviceList under m_mutex. The dialog polls
// every second: when a result arrives it stops the thread, and only then reads the list, turning
// every accepted record (a controller of one of the three sensor models) into a KzSensor that
// reaches the station over TCP at its own address; the last one stays connected. After ten polls
// without a sensor it gives up and shows "No devices found".
//
// A child widget over its opener, application-modal, deleted when closed; its destructor emits
// setSearchclose(), on which the opener reloads the live data. Every way the dialog ends (Cancel,
// Add, OK, any other close, destruction) stops the search thread and waits for it first, and a
// result that was already on its way from a search that has ended is dropped, so no sensor is
// connected behind the user's back.
class Device_Search : public QWidget {
    Q_OBJECT

public:
    // How often the dialog polls and after how many polls without a sensor it gives up, and the
    // collection window of each search pass (tests widen it where several stations must answer
    // within the one pass the dialog shows).
    struct Timing {
        std::chrono::milliseconds pollInterval{1000};
        int giveUpPolls = 10;
        std::chrono::milliseconds searchWindow{KzSensor::SearchWindowMs};
    };

    explicit Device_Search(QWidget* parent);
    // The same with other times (tests shorten the give-up time or widen the search window).
    Device_Search(QWidget* parent, Timing timing);
    ~Device_Search() override;

signals:
    void setSearchclose();

public slots:
    void on_ptb_refresh_clicked();
    void on_ptb_cancel_clicked();
    void on_ptb_ok_clicked();
    void createSensor(QString str, bool connect);
    void initlistdevice();
    void clearDevice();
    void searchDevice();
    void slotTimeout();
    void refreshDeviceList();
    void on_ptb_add_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Stops the poll timer and the search thread (waiting for its end) and deletes the thread;
    // afterwards nobody writes m_vecDeviceList.
    void stopSearch();
    void stopSearchThread();
    void closeLoading();
    // A resultReady() of `thread`: handled only while that thread is still the dialog's search.
    void searchResultArrived(const QPointer<AsyncSearchControllers>& thread);
    // Makes the sensor of one accepted record the connected sensor.
    void connectRecord(KZ_ONLINE_DEVICE& record);

    Ui_Device_Search* ui;
    std::vector<KZ_ONLINE_DEVICE> m_vecDeviceList;
    QTimer* m_timer;
    std::unique_ptr<QMutex> m_mutex;
    std::unique_ptr<AsyncSearchControllers> m_searchThread;
    int m_timeoutCount = 0;
    LoadingDialog* m_loadingDialog = nullptr;
    QWidget* m_parent;
    Timing m_timing;
};
