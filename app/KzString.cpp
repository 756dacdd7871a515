/*
 * Holds the measurement catalogue as static tables of names, divisors and ranges for each sensor
 * type, and serves them through one lazily made KzString reached through m_kzString. Each KzString
 * query checks type and index against valueCount before it reads a table, so every table read is
 * bounded by that count. The free Item functions fetch the instance first and fall back to an
 * empty text, 1 or {0, 0} once it is gone. Names are stored as source texts and passed through
 * tr() only when asked for, so each call uses the translation current at that moment.
 */
#include "KzString.h"

#include <QGlobalStatic>

#include <array>
#include <iterator>

namespace {

// One value of a sensor type: its name (an untranslated source text of the context
// "KzString"), its divisor and its display range in its unit.
struct ValueEntry {
    const char* name;
    int divisor;
    int lower;
    int upper;
};

// These counts are the only source for valueCount; the static_asserts below tie each table to its
// count, so adding a row without raising the count stops the build.
constexpr int kDustCount = 9;
constexpr int kNoiseCount = 1;
constexpr int kLightCount = 1;
constexpr int kPressureCount = 1;
constexpr int kTemperatureCount = 2;
constexpr int kWindCount = 4;

const ValueEntry kDustValues[] = {
    {QT_TRANSLATE_NOOP("KzString", "PM1.0"), 1, 0, 1000},
    {QT_TRANSLATE_NOOP("KzString", "PM2.5"), 1, 0, 1000},
    {QT_TRANSLATE_NOOP("KzString", "PM10"), 1, 0, 1000},
    {QT_TRANSLATE_NOOP("KzString", "Particles"), 1, 0, 65535},
    {QT_TRANSLATE_NOOP("KzString", ">0.5um"), 1, 0, 65535},
    {QT_TRANSLATE_NOOP("KzString", ">1.0um"), 1, 0, 65535},
    {QT_TRANSLATE_NOOP("KzString", ">2.5um"), 1, 0, 65535},
    {QT_TRANSLATE_NOOP("KzString", ">5um"), 1, 0, 65535},
    {QT_TRANSLATE_NOOP("KzString", ">10um"), 1, 0, 65535},
};
// A raw noise value of 655 divided by 10 gives 65.5 db, inside the range 20 to 130.
const ValueEntry kNoiseValues[] = {
    {QT_TRANSLATE_NOOP("KzString", "Noise"), 10, 20, 130},
};
const ValueEntry kLightValues[] = {
    {QT_TRANSLATE_NOOP("KzString", "Light"), 1, 0, 65535},
};
// With divisor 1000, a raw 101325 shows as 101.325 KPa, inside 90 to 110.
const ValueEntry kPressureValues[] = {
    {QT_TRANSLATE_NOOP("KzString", "Air pressure"), 1000, 90, 110},
};
// Both values use divisor 10: a raw -105 is -10.5 °C, a raw 455 is 45.5 %RH.
const ValueEntry kTemperatureValues[] = {
    {QT_TRANSLATE_NOOP("KzString", "Temperature"), 10, -45, 120},
    {QT_TRANSLATE_NOOP("KzString", "Humidity"), 10, 0, 100},
};
// Wind speed divides by 100, so a raw 1250 is 12.5 m/s; the range 0 to 7 of the last value matches
// the eight entries of kWindDirections.
const ValueEntry kWindValues[] = {
    {QT_TRANSLATE_NOOP("KzString", "wind speed"), 100, 0, 100},
    {QT_TRANSLATE_NOOP("KzString", "wind power"), 1, 0, 18},
    {QT_TRANSLATE_NOOP("KzString", "wind direction (angle)"), 1, 0, 360},
    {QT_TRANSLATE_NOOP("KzString", "wind direction (0..7)"), 1, 0, 7},
};
static_assert(std::size(kDustValues) == kDustCount);
static_assert(std::size(kNoiseValues) == kNoiseCount);
static_assert(std::size(kLightValues) == kLightCount);
static_assert(std::size(kPressureValues) == kPressureCount);
static_assert(std::size(kTemperatureValues) == kTemperatureCount);
static_assert(std::size(kWindValues) == kWindCount);

// Sensor types 1 to 6, index type - 1.
struct TypeEntry {
    const char* name;
    const ValueEntry* values;
};
// Each values pointer is read only below valueCount(type), the count that KzString::valueCount
// pairs with the same type.
const std::array<TypeEntry, 6> kTypes = {{
    {QT_TRANSLATE_NOOP("KzString", "Dust"), kDustValues},
    {QT_TRANSLATE_NOOP("KzString", "Noise"), kNoiseValues},
    {QT_TRANSLATE_NOOP("KzString", "Light"), kLightValues},
    {QT_TRANSLATE_NOOP("KzString", "Air pressure"), kPressureValues},
    {QT_TRANSLATE_NOOP("KzString", "temperature humidity"), kTemperatureValues},
    {QT_TRANSLATE_NOOP("KzString", "Wind direction and speed"), kWindValues},
}};

// Value 3 of type 6 names one of eight directions. Only "north-east" has a hyphen.
const std::array<const char*, 8> kWindDirections = {
    QT_TRANSLATE_NOOP("KzString", "north wind"),
    QT_TRANSLATE_NOOP("KzString", "north-east wind"),
    QT_TRANSLATE_NOOP("KzString", "east wind"),
    QT_TRANSLATE_NOOP("KzString", "southeast wind"),
    QT_TRANSLATE_NOOP("KzString", "south wind"),
    QT_TRANSLATE_NOOP("KzString", "southwest wind"),
    QT_TRANSLATE_NOOP("KzString", "west wind"),
    QT_TRANSLATE_NOOP("KzString", "northwest wind"),
};

// The translation catalogue of this context also carries the names of the languages a
// translation may be chosen from. No screen shows them; they are marked here so that the
// catalogue tools keep them.
[[maybe_unused]] const char* const kLanguageNames[] = {
    QT_TRANSLATE_NOOP("KzString", "Arabic"),
    QT_TRANSLATE_NOOP("KzString", "Bulgarian"),
    QT_TRANSLATE_NOOP("KzString", "Croatian"),
    QT_TRANSLATE_NOOP("KzString", "English"),
    QT_TRANSLATE_NOOP("KzString", "Farsi"),
    QT_TRANSLATE_NOOP("KzString", "French"),
    QT_TRANSLATE_NOOP("KzString", "German"),
    QT_TRANSLATE_NOOP("KzString", "Hebrew"),
    QT_TRANSLATE_NOOP("KzString", "Japanese"),
    QT_TRANSLATE_NOOP("KzString", "Kazakh"),
    QT_TRANSLATE_NOOP("KzString", "Korean"),
    QT_TRANSLATE_NOOP("KzString", "Polski"),
    QT_TRANSLATE_NOOP("KzString", "Portuguese"),
    QT_TRANSLATE_NOOP("KzString", "Romanian"),
    QT_TRANSLATE_NOOP("KzString", "Russian"),
    QT_TRANSLATE_NOOP("KzString", "Simplified Chinese"),
    QT_TRANSLATE_NOOP("KzString", "Spanish"),
    QT_TRANSLATE_NOOP("KzString", "Thai"),
    QT_TRANSLATE_NOOP("KzString", "Traditional Chinese"),
    QT_TRANSLATE_NOOP("KzString", "Turkish"),
    QT_TRANSLATE_NOOP("KzString", "Vietnamese"),
};

// The units are shown untranslated; they are marked so that the catalogue lists them.
QString Unit(const char* text)
{
    // QT_TRANSLATE_NOOP yields its source text unchanged, so the stored unit is the untranslated
    // text itself.
    return QString::fromLatin1(text);
}

// Builds the KzString on the first call of g_kzString() and returns null once it has been
// destroyed at exit.
Q_GLOBAL_STATIC(KzString, g_kzString)

}  // namespace

// An empty handle: every use forwards to g_kzString, so defining it does not create the catalogue.
const KzStringInstance m_kzString{};

KzString* KzStringInstance::operator()() const
{
    return g_kzString();
}

bool KzStringInstance::exists() const
{
    return g_kzString.exists();
}

bool KzStringInstance::isDestroyed() const
{
    return g_kzString.isDestroyed();
}

// Every unit except level is kept untranslated; m_unitLevel alone is translated, once, in the
// language current when the instance is first made, so a later language change does not reach it.
KzString::KzString()
    : m_unitDb(Unit(QT_TRANSLATE_NOOP("KzString", "db"))),
      m_unitCelsius(QString(QChar(0x00B0)) + QLatin1Char('C')),
      m_unitRh(Unit(QT_TRANSLATE_NOOP("KzString", "%RH"))),
      m_unitLux(Unit(QT_TRANSLATE_NOOP("KzString", "Lux"))),
      m_unitKpa(Unit(QT_TRANSLATE_NOOP("KzString", "KPa"))),
      m_unitPpm(Unit(QT_TRANSLATE_NOOP("KzString", "ppm"))),
      m_unitLevel(tr("level")),
      m_unitMs(Unit(QT_TRANSLATE_NOOP("KzString", "m/s"))),
      m_dustCount(kDustCount),
      m_noiseCount(kNoiseCount),
      m_lightCount(kLightCount),
      m_pressureCount(kPressureCount),
      m_temperatureCount(kTemperatureCount),
      m_windCount(kWindCount)
{
}

// Takes a 0-based index, unlike the 1-based type of the value queries: typeName(5) names the wind
// type.
QString KzString::typeName(int index) const
{
    if (index < 0 || index >= static_cast<int>(kTypes.size()))
        return QString();
    return tr(kTypes[static_cast<size_t>(index)].name);
}

QString KzString::windDirectionName(int direction) const
{
    if (direction < 0 || direction >= static_cast<int>(kWindDirections.size()))
        return QString();
    return tr(kWindDirections[static_cast<size_t>(direction)]);
}

int KzString::valueCount(int type) const
{
    // Any type outside 1 to 6 gives 0, which makes Entry and ItemLabel reject every index for it.
    switch (type) {
    case 1: return m_dustCount;
    case 2: return m_noiseCount;
    case 3: return m_lightCount;
    case 4: return m_pressureCount;
    case 5: return m_temperatureCount;
    case 6: return m_windCount;
    default: return 0;
    }
}

namespace {

// The entry of value index of type, or null outside the catalogue.
const ValueEntry* Entry(const KzString& catalogue, int type, int index)
{
    // Example: for type 7 and index 0, valueCount is 0, so null is returned before type - 1 = 6
    // could index past kTypes.
    if (index < 0 || index >= catalogue.valueCount(type))
        return nullptr;
    return &kTypes[static_cast<size_t>(type - 1)].values[index];
}

}  // namespace

QString KzString::valueName(int type, int index) const
{
    const ValueEntry* entry = Entry(*this, type, index);
    return entry != nullptr ? tr(entry->name) : QString();
}

int KzString::valueDivisor(int type, int index) const
{
    const ValueEntry* entry = Entry(*this, type, index);
    return entry != nullptr ? entry->divisor : 1;
}

std::pair<int, int> KzString::valueRange(int type, int index) const
{
    const ValueEntry* entry = Entry(*this, type, index);
    return entry != nullptr ? std::make_pair(entry->lower, entry->upper) : std::make_pair(0, 0);
}

QString ItemLabel(int type, int index)
{
    const KzString* catalogue = m_kzString();
    if (catalogue == nullptr)
        return QString();
    // The index is checked here so that an out-of-range request gives an empty label, not an empty
    // name followed by a unit.
    if (index < 0 || index >= catalogue->valueCount(type))
        return QString();
    const QString name = catalogue->valueName(type, index);

    auto inParentheses = [](const QString& unit) { return QLatin1Char('(') + unit + QLatin1Char(')'); };
    QString unit;
    switch (type) {
    // Example: ItemLabel(1, 1) gives "PM2.5(ppm)" and ItemLabel(1, 4) gives ">1.0um " with its
    // trailing blank.
    case 1: unit = index <= 2 ? inParentheses(catalogue->m_unitPpm) : QStringLiteral(" "); break;
    case 2: unit = inParentheses(catalogue->m_unitDb); break;
    case 3: unit = inParentheses(catalogue->m_unitLux); break;
    case 4: unit = inParentheses(catalogue->m_unitKpa); break;
    case 5:
        unit = inParentheses(index == 0 ? catalogue->m_unitCelsius : catalogue->m_unitRh);
        break;
    case 6:
        // Only wind speed carries a unit; power, angle and the 0..7 direction get none, so
        // ItemLabel(6, 2) is the bare name.
        if (index == 0)
            unit = inParentheses(catalogue->m_unitMs);
        break;
    default: break;
    }
    return name + unit;
}

int ItemDivisor(int type, int index)
{
    // After program exit the instance is gone, and these wrappers return the same defaults as a
    // request outside the catalogue.
    const KzString* catalogue = m_kzString();
    return catalogue != nullptr ? catalogue->valueDivisor(type, index) : 1;
}

std::pair<int, int> ItemRange(int type, int index)
{
    const KzString* catalogue = m_kzString();
    return catalogue != nullptr ? catalogue->valueRange(type, index) : std::make_pair(0, 0);
}

int ItemCount(int type)
{
    const KzString* catalogue = m_kzString();
    return catalogue != nullptr ? catalogue->valueCount(type) : 0;
}

QString ModelNameFromCode(int controllerType)
{
    // The whole code is compared exactly; no range or mask is applied.
    switch (controllerType) {
    case 0x5062: return QStringLiteral("RA-DO(ELA)");
    case 0x5162: return QStringLiteral("KZUS-MW(USWD)");
    case 0x5262: return QStringLiteral("KZ-USWD");
    default: return QString();
    }
}
