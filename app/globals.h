#pragma once
// The program-wide state that every window and page shares. Everything here lives for the whole
// run and is read and written on the GUI thread only; the worker threads get what they need as
// arguments.

#include <QString>
#include <QVector>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

class KzSensor;
class QTranslator;

// The one connected sensor, null when none. Read it freely; change it only through
// ReplaceConnectedSensor() and ClearConnectedSensor() below (never assign or delete it directly):
// they delete the sensor it held, except one that a KzSensorHold still keeps busy.
extern KzSensor* m_kzSensor;

// Makes `sensor` (null: none) the connected sensor and takes it over. The sensor held before is
// deleted at once, or, while a KzSensorHold keeps it busy (a firmware transfer at work on it),
// when its last hold ends. GUI thread only.
void ReplaceConnectedSensor(KzSensor* sensor);

// ReplaceConnectedSensor(nullptr): no sensor connected.
void ClearConnectedSensor();

// Marks a sensor busy while a page or a worker thread works on it beyond one call, whatever
// happens to m_kzSensor meanwhile: a busy sensor that is cleared or replaced stays valid and is
// deleted when its last hold ends (on the thread that ends it). The firmware upgrade page takes a
// hold before it starts its transfer thread on the sensor and ends it once the thread is over:
//     KzSensorHold busy = KzSensorHold::connected();   // an empty hold when no sensor
//     ... run the thread on busy.get(); keep `busy` until the thread has finished ...
// Holds are made on the GUI thread; they may be copied, moved and ended on any thread.
class KzSensorHold {
public:
    KzSensorHold() = default;
    ~KzSensorHold();
    KzSensorHold(const KzSensorHold& other);
    KzSensorHold(KzSensorHold&& other) noexcept;
    KzSensorHold& operator=(KzSensorHold other) noexcept;

    // A hold of the connected sensor (m_kzSensor); an empty hold when none is connected.
    static KzSensorHold connected();

    KzSensor* get() const { return m_sensor; }
    explicit operator bool() const { return m_sensor != nullptr; }
    // Ends the hold now (as the destructor does).
    void reset();

private:
    explicit KzSensorHold(KzSensor* sensor);
    KzSensor* m_sensor = nullptr;
};

// The last live-data reply: the sensor type codes in reply order, and the values, type after type
// in the same order (ItemCount(type) values for each type). Emptied before every live read.
extern std::vector<uint16_t> sensorDataTypes;
extern std::vector<int> sensorDataValues;

// The reading grouped by type (type code to its values); emptied before every live read and filled
// only by FillSampleSensorData().
extern std::map<int, std::vector<int>> sensorDataByType;

// The connected sensor's types in the order of the main window's cards.
extern QVector<int> sensorTypeList;

// The display switch of each sensor type, index type - 1; the main window makes six true flags.
extern QVector<bool> sensorTypeEnabled;

// The size of the one top-level window, set once at start-up before the main window is made.
extern int windowWidth;
extern int windowHeight;

// The translator of the user-interface language, created before main runs and never replaced.
extern QTranslator* appTranslator;

// The user-interface language: 0 Simplified Chinese, 1 English.
extern int languageIndex;

// Screen scale factors, logged at start-up.
extern double dpiScale;
extern double dpiScaleX;
extern double dpiScaleY;

// Program-wide texts that nothing reads.
extern const QString emptyText;
extern const QString themeColorText; // "#0f4c82"

// Screen resolutions that nothing reads.
inline constexpr std::array<const wchar_t*, 20> screenResolutionTexts = {
    L"800*600",   L"1024*768",  L"1280*720",  L"1280*768",  L"1280*800",
    L"1280*1024", L"1366*768",  L"1440*900",  L"1440*1080", L"1600*900",
    L"1600*1200", L"1680*1050", L"1728*1296", L"1792*1344", L"1920*540",
    L"1920*1080", L"1920*1200", L"2048*1152", L"2560*1600", L"3840*1080",
};

// Puts one reading of all six sensor types into sensorDataByType and appends the same reading to
// sensorDataTypes and sensorDataValues (a sample for trying the cards without a sensor).
void FillSampleSensorData();
