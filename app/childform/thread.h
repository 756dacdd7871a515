#pragma once
// The sensor model's two worker threads: the repeating controller search and one firmware
// update. Both report to the GUI thread through queued signals only and touch no widget.

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "KzOnlineDevice.h"

class KzSensor;

// Repeats broadcast search passes until stopped; appends every newly found station of an
// accepted controller type to the shared list (under the mutex) and emits resultReady()
// after a pass that appended at least one. A pass that ends before its collection window
// (no adapter to broadcast from) waits out the rest of it, so the thread never spins; stop()
// cuts that wait short.
class AsyncSearchControllers : public QThread {
    Q_OBJECT

public:
    // Passes with the program's collection window (KzSensor::SearchWindowMs).
    AsyncSearchControllers(QMutex* mutex, std::vector<KZ_ONLINE_DEVICE>& devices);
    // Passes with a collection window of windowMs: tests widen it where every station must
    // answer within one pass on a busy machine.
    AsyncSearchControllers(QMutex* mutex, std::vector<KZ_ONLINE_DEVICE>& devices,
                           uint32_t windowMs);
    // Stops a running search first (see stop()).
    ~AsyncSearchControllers() override;

    // Ends the search and waits for the current pass to finish; nothing when not running.
    void stop();

    // Appends one fixed sample station to devices.
    static void addSampleDevice(std::vector<KZ_ONLINE_DEVICE>& devices);

signals:
    void resultReady();

protected:
    void run() override;

private:
    QMutex* m_mutex;
    std::vector<KZ_ONLINE_DEVICE>& m_devices;
    // The collection window of each pass, and the least time a pass lasts (ms).
    uint32_t m_windowMs;
    std::atomic<bool> m_running{true};
    // The wait between passes, woken by stop().
    std::mutex m_waitMutex;
    std::condition_variable m_wake;
};

// Runs one KzSensor::UpdateFirmware and emits resultReady(int) once with its result,
// 8041 (written and activated) reported as 0.
class Threadupdatefireware : public QThread {
    Q_OBJECT

public:
    Threadupdatefireware(KzSensor* sensor, QString file, int controllerType);

signals:
    void resultReady(int s);

protected:
    void run() override;

private:
    KzSensor* m_sensor;
    int m_controllerType;
    QString m_file;
};
