#include "globals.h"

#include "KzSensor.h"

#include <QTranslator>

#include <map>
#include <memory>
#include <mutex>
#include <utility>

KzSensor* m_kzSensor = nullptr;

namespace {

// The sensors that holds keep busy: holds per sensor, and whether the sensor has left m_kzSensor
// meanwhile (then its last hold deletes it). Holds end on any thread, hence the lock.
struct BusySensor {
    int holds = 0;
    bool released = false;
};

std::mutex& BusyLock()
{
    static std::mutex lock;
    return lock;
}

std::map<const KzSensor*, BusySensor>& BusySensors()
{
    static std::map<const KzSensor*, BusySensor> busy;
    return busy;
}

// Deletes a sensor that has left m_kzSensor, unless it is busy: then its last hold deletes it.
void ReleaseSensor(KzSensor* sensor)
{
    if (sensor == nullptr)
        return;
    {
        std::lock_guard<std::mutex> guard(BusyLock());
        auto found = BusySensors().find(sensor);
        if (found != BusySensors().end()) {
            found->second.released = true;
            return;
        }
    }
    delete sensor;
}

} // namespace

void ReplaceConnectedSensor(KzSensor* sensor)
{
    if (sensor == m_kzSensor)
        return;
    KzSensor* previous = m_kzSensor;
    m_kzSensor = sensor;
    ReleaseSensor(previous);
}

void ClearConnectedSensor()
{
    ReplaceConnectedSensor(nullptr);
}

KzSensorHold::KzSensorHold(KzSensor* sensor) : m_sensor(sensor)
{
    if (m_sensor == nullptr)
        return;
    std::lock_guard<std::mutex> guard(BusyLock());
    ++BusySensors()[m_sensor].holds;
}

KzSensorHold KzSensorHold::connected()
{
    return KzSensorHold(m_kzSensor);
}

KzSensorHold::KzSensorHold(const KzSensorHold& other) : KzSensorHold(other.m_sensor) {}

KzSensorHold::KzSensorHold(KzSensorHold&& other) noexcept : m_sensor(other.m_sensor)
{
    other.m_sensor = nullptr;
}

KzSensorHold& KzSensorHold::operator=(KzSensorHold other) noexcept
{
    std::swap(m_sensor, other.m_sensor);
    return *this; // `other` ends the hold that this one had
}

KzSensorHold::~KzSensorHold()
{
    reset();
}

void KzSensorHold::reset()
{
    KzSensor* sensor = m_sensor;
    m_sensor = nullptr;
    if (sensor == nullptr)
        return;
    bool deleteIt = false;
    {
        std::lock_guard<std::mutex> guard(BusyLock());
        auto found = BusySensors().find(sensor);
        if (found == BusySensors().end())
            return;
        if (--found->second.holds == 0) {
            deleteIt = found->second.released;
            BusySensors().erase(found);
        }
    }
    if (deleteIt)
        delete sensor;
}

std::vector<uint16_t> sensorDataTypes;
std::vector<int> sensorDataValues;
std::map<int, std::vector<int>> sensorDataByType;

QVector<int> sensorTypeList;
QVector<bool> sensorTypeEnabled;

int windowWidth = 0;
int windowHeight = 0;

// Made during static initialisation and kept for the whole run (it stays installed until the end);
// the unique_ptr only releases it after main has returned.
namespace {
std::unique_ptr<QTranslator> translatorHolder = std::make_unique<QTranslator>();
}
QTranslator* appTranslator = translatorHolder.get();

int languageIndex = 0;

double dpiScale = 1.0;
double dpiScaleX = 1.0;
double dpiScaleY = 1.0;

const QString emptyText;
const QString themeColorText = QStringLiteral("#0f4c82");

void FillSampleSensorData()
{
    static const std::map<int, std::vector<int>> sample = {
        {1, {48, 49, 50, 51, 52, 53, 54, 55, 56}},
        {2, {60}},
        {3, {4000}},
        {4, {1152}},
        {5, {-35, 65}},
        {6, {65501, 65, 48, 0}},
    };
    for (const auto& [type, values] : sample) {
        sensorDataByType[type] = values;
        sensorDataTypes.push_back(static_cast<uint16_t>(type));
        sensorDataValues.insert(sensorDataValues.end(), values.begin(), values.end());
    }
}
