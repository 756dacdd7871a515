// The program-wide state at start, the window size from the screen, the language set-up and the
// helpers of the start-up.

#include "KzString.h"
#include "globals.h"
#include "startup.h"
#include "uiscale.h"

#include <QCoreApplication>
#include <QRect>
#include <QTest>
#include <QTranslator>

#include <algorithm>

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { KzInitPages(); }

    // Runs first; initTestCase only registers the resources, the font and the guard.
    void stateBeforeStartUp();

    void windowSize_data();
    void windowSize();
    void language_data();
    void language();
    void colourArgb_data();
    void colourArgb();
    void sampleReading();
};

void TestStartup::stateBeforeStartUp()
{
    QVERIFY(m_kzSensor == nullptr);
    QVERIFY(sensorDataTypes.empty());
    QVERIFY(sensorDataValues.empty());
    QVERIFY(sensorDataByType.empty());
    QVERIFY(sensorTypeList.isEmpty());
    QVERIFY(sensorTypeEnabled.isEmpty());
    QCOMPARE(windowWidth, 0);
    QCOMPARE(windowHeight, 0);
    QVERIFY(appTranslator != nullptr);
    QVERIFY(appTranslator->isEmpty());
    QCOMPARE(languageIndex, 0);
    QCOMPARE(dpiScale, 1.0);
    QCOMPARE(themeColorText, QString("#0f4c82"));
    QCOMPARE(screenResolutionTexts.size(), size_t(20));
}

void TestStartup::windowSize_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<int>("height");

    QTest::newRow("1080 high: at most 848") << QRect(0, 0, 1920, 1080) << 848;
    QTest::newRow("720 high from 0: last row 719") << QRect(0, 0, 1280, 720) << 719;
    QTest::newRow("task bar on top: bottom edge counts") << QRect(0, 40, 1366, 728) << 767;
    QTest::newRow("849 high: last row 848") << QRect(0, 0, 1024, 849) << 848;
    QTest::newRow("850 high: capped") << QRect(0, 0, 1024, 850) << 848;
    QTest::newRow("narrow and low") << QRect(0, 0, 320, 480) << 479;
    QTest::newRow("very wide") << QRect(0, 0, 7680, 2160) << 848;
}

void TestStartup::windowSize()
{
    QFETCH(QRect, available);
    QFETCH(int, height);
    SetWindowSizeFromScreen(available);
    QCOMPARE(windowWidth, 400);
    QCOMPARE(windowHeight, height);
}

void TestStartup::language_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("dust");

    QTest::newRow("0 Simplified Chinese") << 0 << true << QString::fromUtf8("粉尘");
    QTest::newRow("1 English") << 1 << true << QString("Dust");
    QTest::newRow("2 none") << 2 << false << QString("Dust");
}

void TestStartup::language()
{
    QFETCH(int, index);
    QFETCH(bool, installed);
    QFETCH(QString, dust);

    const int saved = languageIndex;
    languageIndex = index;
    const bool result = InstallLanguage();
    languageIndex = saved;

    QCOMPARE(result, installed);
    QCOMPARE(QCoreApplication::translate("KzString", "Dust"), dust);
    // A text the catalogue leaves untranslated reads the same in every language.
    QCOMPARE(QCoreApplication::translate("KzString", "PM2.5"), QString("PM2.5"));

    // Set up twice, the catalogue is installed once: removing it once leaves English.
    if (installed) {
        languageIndex = index;
        QVERIFY(InstallLanguage());
        languageIndex = saved;
    }
    QCoreApplication::removeTranslator(appTranslator);
    QCOMPARE(QCoreApplication::translate("KzString", "Dust"), QString("Dust"));
}

void TestStartup::colourArgb_data()
{
    QTest::addColumn<uint>("argb");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("0x12345678") << 0x12345678u << QColor(0x34, 0x56, 0x78, 0x12);
    QTest::newRow("0xFF0F4C82") << 0xFF0F4C82u << QColor(0x0F, 0x4C, 0x82, 0xFF);
    QTest::newRow("0x80FF0000") << 0x80FF0000u << QColor(0xFF, 0x00, 0x00, 0x80);
    QTest::newRow("0x000000FF") << 0x000000FFu << QColor(0x00, 0x00, 0xFF, 0x00);
}

void TestStartup::colourArgb()
{
    QFETCH(uint, argb);
    QFETCH(QColor, colour);
    QCOMPARE(ColorFromArgb(argb), colour);
    QCOMPARE(ColorToArgb(colour), uint32_t(argb));
}

// The sample reading has the shape of a live-data reply: each type with exactly as many values as
// the catalogue gives it, in the same order in the vectors and the map.
void TestStartup::sampleReading()
{
    sensorDataTypes.clear();
    sensorDataValues.clear();
    sensorDataByType.clear();
    FillSampleSensorData();

    QCOMPARE(sensorDataTypes, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6}));
    QCOMPARE(sensorDataByType.size(), size_t(6));
    size_t offset = 0;
    for (uint16_t type : sensorDataTypes) {
        const std::vector<int>& values = sensorDataByType.at(type);
        QCOMPARE(int(values.size()), ItemCount(type));
        QVERIFY(offset + values.size() <= sensorDataValues.size());
        QVERIFY(std::equal(values.begin(), values.end(), sensorDataValues.begin() + long(offset)));
        offset += values.size();
    }
    QCOMPARE(offset, sensorDataValues.size());

    sensorDataTypes.clear();
    sensorDataValues.clear();
    sensorDataByType.clear();
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
