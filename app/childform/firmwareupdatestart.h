#pragma once
// Starting the firmware update thread from a page: the one way both firmware pages do it.

#include "globals.h"
#include "thread.h"

#include <QObject>
#include <QString>

// Starts Threadupdatefireware sending the firmware file `path` (checked against `controllerType`)
// to the held sensor. `onResult` of `receiver` gets resultReady (connected before the thread
// starts). The hold keeps the sensor alive until the thread has finished; then it ends on the GUI
// thread and the thread object deletes itself, so the caller must not keep the returned pointer
// past the thread's end.
template <typename Receiver, typename Slot>
Threadupdatefireware* StartFirmwareUpdate(const KzSensorHold& sensor, const QString& path,
                                          int controllerType, Receiver* receiver, Slot onResult)
{
    auto* thread = new Threadupdatefireware(sensor.get(), path, controllerType);
    QObject::connect(thread, &Threadupdatefireware::resultReady, receiver, onResult);
    QObject::connect(thread, &QThread::finished, thread,
                     [hold = sensor]() mutable { hold.reset(); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return thread;
}
