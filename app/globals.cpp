#include "globals.h"

#include <QTranslator>

#include <memory>

KzSensor* m_kzSensor = nullptr;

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
