#include "thread.h"

#include "KzAPProperty.h"
#include "KzMutexLocker.h"
#include "KzNetProperty.h"
#include "KzResult.h"
#include "KzSensor.h"
#include "KzServerProperty.h"
#include "KzWifiProperty.h"

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <string>
#include <utility>

namespace {

constexpr int ControllerRaDoEla = 0x5062;
constexpr int ControllerKzusMw = 0x5162;
constexpr int ControllerKzUswd = 0x5262;

// The stations the search keeps: a found device (kind 0 or 1) of one of the three controller
// types of the sensor line.
bool Accepted(const KZ_ONLINE_DEVICE& device)
{
    const bool kind = device.kind == 0 || device.kind == 1;
    const bool type = device.controllerType == ControllerRaDoEla ||
                      device.controllerType == ControllerKzusMw ||
                      device.controllerType == ControllerKzUswd;
    return kind && type;
}

bool Listed(const std::vector<KZ_ONLINE_DEVICE>& devices, const KZ_ONLINE_DEVICE& device)
{
    return std::any_of(devices.begin(), devices.end(), [&device](const KZ_ONLINE_DEVICE& d) {
        return std::wcsncmp(d.barcode, device.barcode, KZ_ONLINE_DEVICE::BarcodeLength) == 0;
    });
}

template <size_t N>
void StoreText(wchar_t (&to)[N], const std::wstring& text)
{
    std::fill(std::begin(to), std::end(to), L'\0');
    std::copy_n(text.begin(), std::min(text.size(), N - 1), std::begin(to));
}

}  // namespace

// ---- AsyncSearchControllers ----------------------------------------------------------------

AsyncSearchControllers::AsyncSearchControllers(QMutex* mutex,
                                               std::vector<KZ_ONLINE_DEVICE>& devices)
    : AsyncSearchControllers(mutex, devices, KzSensor::SearchWindowMs)
{
}

AsyncSearchControllers::AsyncSearchControllers(QMutex* mutex,
                                               std::vector<KZ_ONLINE_DEVICE>& devices,
                                               uint32_t windowMs)
    : m_mutex(mutex), m_devices(devices), m_windowMs(windowMs)
{
    m_running.store(true);
    {
        const KzMutexLocker lock(m_mutex);
        m_devices.clear();
    }
    qDebug() << "AsyncSearchControllers creat";
}

AsyncSearchControllers::~AsyncSearchControllers()
{
    // A thread object destroyed while its thread runs would end the program: end the search
    // first.
    stop();
}

void AsyncSearchControllers::stop()
{
    if (!isRunning())
        return;
    {
        // Under the wait's mutex, so that a pass that is about to wait out its window sees
        // the flag or is woken.
        const std::lock_guard<std::mutex> lock(m_waitMutex);
        m_running.store(false);
    }
    m_wake.notify_all();
    quit();
    wait();
    // The list is the caller's again: taking the mutex once orders every append of the
    // finished thread before what the caller does next (also for ThreadSanitizer, which does
    // not see the thread's end inside Qt).
    const KzMutexLocker fence(m_mutex);
}

void AsyncSearchControllers::run()
{
    qDebug() << "AsyncSearchControllers start";
    while (m_running.load()) {
        // Every pass lasts at least its collection window: a pass that ends at once (no
        // adapter to broadcast from) must not make the loop spin.
        const auto windowEnd =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(m_windowMs);
        // The pass's own list: the elements not taken over are deleted with it.
        std::vector<KZ_ONLINE_DEVICE> found;
        KzSensor::SearchWifiController(found, m_windowMs);

        bool added = false;
        for (KZ_ONLINE_DEVICE& device : found) {
            const KzMutexLocker lock(m_mutex);
            if (Accepted(device) && !Listed(m_devices, device)) {
                m_devices.push_back(std::move(device));  // its records move with it
                added = true;
            }
        }
        if (added)
            emit resultReady();

        // The rest of the window, cut short by stop().
        std::unique_lock<std::mutex> lock(m_waitMutex);
        m_wake.wait_until(lock, windowEnd, [this] { return !m_running.load(); });
    }
    {
        // Ready to be started again. Under the mutex, so that stop() (which takes it once the
        // thread ended) is ordered after this last touch of the object.
        const KzMutexLocker lock(m_mutex);
        m_running.store(true);
    }
    qDebug() << "AsyncSearchControllers end";
}

void AsyncSearchControllers::addSampleDevice(std::vector<KZ_ONLINE_DEVICE>& devices)
{
    KZ_ONLINE_DEVICE device;
    device.kind = 1;
    device.controllerType = ControllerKzusMw;
    device.deviceParam1 = 100;
    device.deviceParam2 = 100;
    device.port = 80;
    device.status = 1;
    device.netProperty = new KzNetProperty(L"192.168.100.1", L"192.168.100.1", L"255.255.255.0");
    device.wifiProperty = new KzWifiProperty(L"192.168.100.1");
    device.apProperty = new KzAPProperty(L"192.168.100.1");
    device.serverProperty = new KzServerProperty();
    StoreText(device.barcode, L"192168100100111");
    StoreText(device.name, L"KZ-eLA");
    devices.push_back(std::move(device));
}

// ---- Threadupdatefireware ------------------------------------------------------------------

Threadupdatefireware::Threadupdatefireware(KzSensor* sensor, QString file, int controllerType)
    : m_sensor(sensor), m_controllerType(controllerType), m_file(std::move(file))
{
}

void Threadupdatefireware::run()
{
    const std::wstring path = m_file.toStdWString();
    const int rc = m_sensor != nullptr ? m_sensor->UpdateFirmware(path, m_controllerType)
                                       : KzResult::LocalFailure;
    // Written and activated counts as success.
    emit resultReady(rc == KzResult::FirmwareActivated ? KzResult::Ok : rc);
}
