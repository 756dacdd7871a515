// The measurement catalogue: labels, divisors, ranges and counts of the six sensor types,
// lookups outside the catalogue, and the model names of the accepted controllers.

#include <gtest/gtest.h>

#include "KzString.h"

#include <QString>

#include <ostream>
#include <string>

// Gives googletest a readable form of a QString in failure messages: the text between quotes,
// converted with toStdString.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// One expected catalogue entry: the sensor type, the value's index within that type, its label as
// UTF-8 bytes, its divisor and its inclusive range.
struct ValueCase {
    int type;
    int index;
    const char* label;  // UTF-8
    int divisor;
    int lower;
    int upper;
};

// Names a case by type and index in failure output, so the temperature case shows as "5/0".
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.type << "/" << c.index; }

class CatalogueValue : public testing::TestWithParam<ValueCase> {};

// Checks all three lookups of one (type, index) pair; the range is compared as a pair, so lower
// and upper must both match.
TEST_P(CatalogueValue, LabelDivisorRange)
{
    const ValueCase& c = GetParam();
    EXPECT_EQ(ItemLabel(c.type, c.index), QString::fromUtf8(c.label));
    EXPECT_EQ(ItemDivisor(c.type, c.index), c.divisor);
    EXPECT_EQ(ItemRange(c.type, c.index), std::make_pair(c.lower, c.upper));
}

// Eighteen entries: nine dust values, one each for noise, light and air pressure, two for
// temperature and humidity, and four for wind. The temperature label is split after "\xB0" because
// a hex escape would otherwise take the following C as another hex digit. The dust labels keep
// their trailing space.
INSTANTIATE_TEST_SUITE_P(
    EveryValue, CatalogueValue,
    testing::Values(ValueCase{1, 0, "PM1.0(ppm)", 1, 0, 1000},
                    ValueCase{1, 1, "PM2.5(ppm)", 1, 0, 1000},
                    ValueCase{1, 2, "PM10(ppm)", 1, 0, 1000},
                    ValueCase{1, 3, "Particles ", 1, 0, 65535},
                    ValueCase{1, 4, ">0.5um ", 1, 0, 65535},
                    ValueCase{1, 5, ">1.0um ", 1, 0, 65535},
                    ValueCase{1, 6, ">2.5um ", 1, 0, 65535},
                    ValueCase{1, 7, ">5um ", 1, 0, 65535},
                    ValueCase{1, 8, ">10um ", 1, 0, 65535},
                    ValueCase{2, 0, "Noise(db)", 10, 20, 130},
                    ValueCase{3, 0, "Light(Lux)", 1, 0, 65535},
                    ValueCase{4, 0, "Air pressure(KPa)", 1000, 90, 110},
                    ValueCase{5, 0, "Temperature(\xC2\xB0" "C)", 10, -45, 120},
                    ValueCase{5, 1, "Humidity(%RH)", 10, 0, 100},
                    ValueCase{6, 0, "wind speed(m/s)", 100, 0, 100},
                    ValueCase{6, 1, "wind power", 1, 0, 18},
                    ValueCase{6, 2, "wind direction (angle)", 1, 0, 360},
                    ValueCase{6, 3, "wind direction (0..7)", 1, 0, 7}));

// Outside the catalogue: an empty label, divisor 1, range {0, 0}, and no read past a table.
INSTANTIATE_TEST_SUITE_P(
    OutsideTheCatalogue, CatalogueValue,
    testing::Values(ValueCase{1, 9, "", 1, 0, 0}, ValueCase{1, -1, "", 1, 0, 0},
                    ValueCase{2, 1, "", 1, 0, 0}, ValueCase{3, 1, "", 1, 0, 0},
                    ValueCase{4, 1, "", 1, 0, 0}, ValueCase{5, 2, "", 1, 0, 0},
                    ValueCase{6, 4, "", 1, 0, 0}, ValueCase{0, 0, "", 1, 0, 0},
                    ValueCase{7, 0, "", 1, 0, 0}, ValueCase{-1, 0, "", 1, 0, 0},
                    ValueCase{0x7fffffff, 0x7fffffff, "", 1, 0, 0}));

// Types 0 and 7 sit just outside the six catalogue types and count zero; 9+1+1+1+2+4 gives the 18
// values listed in EveryValue.
TEST(Catalogue, Counts)
{
    const int expected[] = {0, 9, 1, 1, 1, 2, 4, 0};
    int sum = 0;
    for (int type = 0; type <= 7; ++type) {
        EXPECT_EQ(ItemCount(type), expected[type]) << "type " << type;
        sum += ItemCount(type);
    }
    EXPECT_EQ(sum, 18);
    EXPECT_EQ(ItemCount(-1), 0);
}

// A raw reading divided by its divisor gives the shown number: 653/10 is 65.3 dB, 101325/1000 is
// 101.325 KPa, -105/10 is -10.5 °C and 1234/100 is 12.34 m/s.
TEST(Catalogue, ShownValues)
{
    EXPECT_DOUBLE_EQ(653.0 / ItemDivisor(2, 0), 65.3);
    EXPECT_DOUBLE_EQ(101325.0 / ItemDivisor(4, 0), 101.325);
    EXPECT_DOUBLE_EQ(-105.0 / ItemDivisor(5, 0), -10.5);
    EXPECT_DOUBLE_EQ(1234.0 / ItemDivisor(6, 0), 12.34);
}

// The catalogue instance can be reached by call or through operator->, and both give the same
// pointer; it is a KzString QObject without a parent.
TEST(Catalogue, Getters)
{
    const KzString* s = m_kzString();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s, m_kzString.operator->());
    EXPECT_TRUE(m_kzString.exists());
    EXPECT_STREQ(s->metaObject()->className(), "KzString");
    EXPECT_EQ(s->parent(), nullptr);

    const char* types[] = {"Dust", "Noise", "Light", "Air pressure", "temperature humidity",
                           "Wind direction and speed"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s->typeName(i), QString::fromLatin1(types[i])) << i;
    // typeName counts from 0 while the catalogue types count from 1, so typeName(0) is dust; any
    // index outside 0..5 gives a null QString.
    EXPECT_EQ(s->typeName(-1), QString());
    EXPECT_EQ(s->typeName(6), QString());

    const char* directions[] = {"north wind", "north-east wind", "east wind", "southeast wind",
                                "south wind", "southwest wind", "west wind", "northwest wind"};
    for (int d = 0; d < 8; ++d)
        EXPECT_EQ(s->windDirectionName(d), QString::fromLatin1(directions[d])) << d;
    EXPECT_EQ(s->windDirectionName(-1), QString());
    EXPECT_EQ(s->windDirectionName(8), QString());

    // valueName gives the label without the trailing space that ItemLabel keeps, and an empty
    // string past a type's last value.
    EXPECT_EQ(s->valueName(1, 3), QStringLiteral("Particles"));
    EXPECT_EQ(s->valueName(6, 1), QStringLiteral("wind power"));
    EXPECT_EQ(s->valueName(6, 4), QString());
    EXPECT_EQ(s->valueName(1, 9), QString());

    // The units are fixed fields of the instance, not lookups; the Celsius unit is the same UTF-8
    // text as in the temperature label.
    EXPECT_EQ(s->m_unitDb, QStringLiteral("db"));
    EXPECT_EQ(s->m_unitCelsius, QString::fromUtf8("\xC2\xB0" "C"));
    EXPECT_EQ(s->m_unitRh, QStringLiteral("%RH"));
    EXPECT_EQ(s->m_unitLux, QStringLiteral("Lux"));
    EXPECT_EQ(s->m_unitKpa, QStringLiteral("KPa"));
    EXPECT_EQ(s->m_unitPpm, QStringLiteral("ppm"));
    EXPECT_EQ(s->m_unitLevel, QStringLiteral("level"));
    EXPECT_EQ(s->m_unitMs, QStringLiteral("m/s"));
}

// Only three codes have a model name. Nearby codes, such as the next high byte or another low
// byte, and zero, negatives and the low byte alone all give an empty string.
TEST(Catalogue, ModelNameFromCode)
{
    EXPECT_EQ(ModelNameFromCode(0x5062), QStringLiteral("RA-DO(ELA)"));
    EXPECT_EQ(ModelNameFromCode(0x5162), QStringLiteral("KZUS-MW(USWD)"));
    EXPECT_EQ(ModelNameFromCode(0x5262), QStringLiteral("KZ-USWD"));
    for (int code : {0x5362, 0x5061, 0, -1, 0x62})
        EXPECT_EQ(ModelNameFromCode(code), QString()) << code;
}

}  // namespace
