// The catalogue under the Simplified Chinese translation built from the project's own
// translation source: every measurement text has its translation, units stay untranslated.

#include <gtest/gtest.h>

#include "KzString.h"

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

#include <cstdio>
#include <ostream>

void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(CatalogueChinese, Labels)
{
    EXPECT_EQ(ItemLabel(2, 0), U("噪声(db)"));
    EXPECT_EQ(ItemLabel(1, 0), U("PM1.0(ppm)"));
    EXPECT_EQ(ItemLabel(1, 3), U("颗粒物 "));
    EXPECT_EQ(ItemLabel(1, 8), U(">10um "));
    EXPECT_EQ(ItemLabel(3, 0), U("亮度(Lux)"));
    EXPECT_EQ(ItemLabel(4, 0), U("气压(KPa)"));
    EXPECT_EQ(ItemLabel(5, 0), U("温度(°C)"));
    EXPECT_EQ(ItemLabel(5, 1), U("湿度(%RH)"));
    EXPECT_EQ(ItemLabel(6, 0), U("风速(m/s)"));
    EXPECT_EQ(ItemLabel(6, 1), U("风力"));
    EXPECT_EQ(ItemLabel(6, 2), U("风向(角度)"));
    EXPECT_EQ(ItemLabel(6, 3), U("风向"));
}

TEST(CatalogueChinese, NamesAndUnits)
{
    const KzString* s = m_kzString();
    ASSERT_NE(s, nullptr);
    const char* types[] = {"粉尘", "噪声", "亮度", "气压", "温湿度", "风向风速"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s->typeName(i), U(types[i])) << i;
    const char* directions[] = {"北风", "东北风", "东风", "东南风", "南风", "西南风", "西风", "西北风"};
    for (int d = 0; d < 8; ++d)
        EXPECT_EQ(s->windDirectionName(d), U(directions[d])) << d;
    // "level" is translated when the instance is made; the other units never are.
    EXPECT_EQ(s->m_unitLevel, U("级"));
    EXPECT_EQ(s->m_unitPpm, U("ppm"));
    EXPECT_EQ(s->m_unitMs, U("m/s"));
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    QTranslator translator;
    if (!translator.load(QStringLiteral(KZ_TEST_ZH_QM))) {
        std::fprintf(stderr, "cannot load %s\n", KZ_TEST_ZH_QM);
        return 1;
    }
    // Installed before the catalogue instance is first used, as at program start.
    QCoreApplication::installTranslator(&translator);
    return RUN_ALL_TESTS();
}
