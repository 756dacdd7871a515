#pragma once
// The measurement catalogue: what the raw values of the six sensor types are.
//
// A station reports its measurements as sensor types 1 to 6 ("Dust", "Noise", "Light",
// "Air pressure", "temperature humidity", "Wind direction and speed") with 9, 1, 1, 1, 2 and 4
// raw 32-bit integer values. Each value has a name, a unit, a divisor (the value in its unit is
// the raw integer divided by it, as a floating-point number) and a display range. Every text a
// user sees is translated in the context "KzString".

#include <QObject>
#include <QString>

#include <utility>

class KzString : public QObject {
    Q_OBJECT

public:
    KzString();

    // tr() of the name of sensor type index + 1, index 0 to 5; an empty text for any other
    // index (callers keep the index within 0 to 5).
    QString typeName(int index) const;

    // tr() of the name of wind direction 0 to 7 ("north wind", "north-east wind", ...,
    // "northwest wind"); an empty text for any other direction (callers keep it within 0 to 7).
    QString windDirectionName(int direction) const;

    // tr() of the name of value index of sensor type 1 to 6: valueName(1, i) is the dust value
    // i (0 to 8), valueName(6, i) the wind value i (0 to 3). An empty text outside the
    // catalogue.
    QString valueName(int type, int index) const;

    // The divisor of value index of sensor type 1 to 6; 1 outside the catalogue.
    int valueDivisor(int type, int index) const;

    // The display range {lower, upper} of value index of sensor type 1 to 6, in the value's
    // unit; {0, 0} outside the catalogue.
    std::pair<int, int> valueRange(int type, int index) const;

    // The number of values of sensor type 1 to 6; 0 for any other type.
    int valueCount(int type) const;

    const QString m_unitDb;       // "db", unit of noise
    const QString m_unitCelsius;  // U+00B0 "C", unit of temperature
    const QString m_unitRh;       // "%RH", unit of humidity
    const QString m_unitLux;      // "Lux", unit of light
    const QString m_unitKpa;      // "KPa", unit of air pressure
    const QString m_unitPpm;      // "ppm", unit of PM1.0, PM2.5 and PM10
    const QString m_unitLevel;    // tr("level") when the instance is made, unit of wind power
    const QString m_unitMs;       // "m/s", unit of wind speed
    const int m_dustCount;         // 9 values of type 1
    const int m_noiseCount;        // 1 value of type 2
    const int m_lightCount;        // 1 value of type 3
    const int m_pressureCount;     // 1 value of type 4
    const int m_temperatureCount;  // 2 values of type 5
    const int m_windCount;         // 4 values of type 6
};

// The program's one KzString: made on the first use (safe when two threads ask at once) and
// destroyed at program exit, after which it yields null. Use it as m_kzString->typeName(0),
// or m_kzString() for the pointer.
struct KzStringInstance {
    KzString* operator()() const;
    KzString* operator->() const { return (*this)(); }
    operator KzString*() const { return (*this)(); }
    bool exists() const;       // made and not yet destroyed
    bool isDestroyed() const;  // destroyed at program exit
};
extern const KzStringInstance m_kzString;

// The label of a value: its translated name immediately followed by its unit in parentheses,
// e.g. "Temperature(°C)"; dust values 3 to 8 are followed by one blank instead, the wind
// values 1 to 3 by nothing. An empty text outside the catalogue.
QString ItemLabel(int type, int index);

// The divisor of a value; 1 outside the catalogue.
int ItemDivisor(int type, int index);

// The display range {lower, upper} of a value; {0, 0} outside the catalogue.
std::pair<int, int> ItemRange(int type, int index);

// The number of values of a sensor type: 9, 1, 1, 1, 2, 4 for types 1 to 6; 0 for others.
int ItemCount(int type);

// The model name of an accepted controller type: 0x5062 "RA-DO(ELA)", 0x5162
// "KZUS-MW(USWD)", 0x5262 "KZ-USWD"; an empty text for any other code. Not translated.
QString ModelNameFromCode(int controllerType);
