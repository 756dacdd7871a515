// The compiled Chinese catalogue holds every finished translation of the source catalogue
// translation/zh_cn.ts exactly: a message whose source, context or disambiguation differs from
// what the code asks for, or that lrelease left out, would fall back to English unnoticed. The
// English catalogue translation/en.ts lists the same messages, so that a text added to or removed
// from the program is added to or removed from both.

#include "KzPageTest.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

#include <vector>

namespace {

struct Message {
    QString context;
    QString source;
    QString comment;      // disambiguation, passed to translate()
    QString translation;  // for a plural message, its first form
    bool numerus = false;
    bool finished = false; // a translation without type "unfinished", "vanished" or "obsolete"
};

// Text of the current element up to its end, with the <byte value="..."/> escapes that lupdate
// writes for control characters.
QString ReadText(QXmlStreamReader& xml)
{
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("byte")) {
            const QString value = xml.attributes().value("value").toString();
            bool ok = false;
            const uint code = value.startsWith('x') ? value.mid(1).toUInt(&ok, 16) : value.toUInt(&ok, 10);
            if (ok)
                text += QChar(static_cast<char16_t>(code));
            xml.skipCurrentElement();
        } else if (xml.isEndElement()) {
            break;
        }
    }
    return text;
}

std::vector<Message> ReadCatalogue(const QString& path, QString* error)
{
    std::vector<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = "cannot open " + path;
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("context")) {
            context.clear();
        } else if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            Message message;
            message.context = context;
            message.numerus = xml.attributes().value("numerus") == QLatin1String("yes");
            while (!(xml.isEndElement() && xml.name() == QLatin1String("message")) && !xml.atEnd()) {
                xml.readNext();
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1String("source")) {
                    message.source = ReadText(xml);
                } else if (xml.name() == QLatin1String("comment")) {
                    message.comment = ReadText(xml);
                } else if (xml.name() == QLatin1String("translation")) {
                    const QStringRef type = xml.attributes().value("type");
                    message.finished = type.isEmpty();
                    if (message.numerus) {
                        while (xml.readNextStartElement()) {
                            const QString form = ReadText(xml);
                            if (message.translation.isEmpty())
                                message.translation = form;
                        }
                    } else {
                        message.translation = ReadText(xml);
                    }
                } else {
                    xml.skipCurrentElement();
                }
            }
            messages.push_back(message);
        }
    }
    if (xml.hasError())
        *error = QString("%1:%2: %3").arg(path).arg(xml.lineNumber()).arg(xml.errorString());
    return messages;
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void translated_data();
    void translated();
    void cataloguesListSameMessages();

private:
    QTranslator m_translator;
};

void TestTranslations::initTestCase()
{
    KzPageTest::init();
    QVERIFY(m_translator.load(":/translation/zh_cn.qm"));
    QVERIFY(QCoreApplication::installTranslator(&m_translator));
}

void TestTranslations::cleanupTestCase()
{
    QCoreApplication::removeTranslator(&m_translator);
}

void TestTranslations::translated_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<bool>("numerus");
    QTest::addColumn<QString>("translation");

    QString error;
    const std::vector<Message> messages = ReadCatalogue(QStringLiteral(KZ_ZH_CN_TS), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    int rows = 0;
    for (const Message& m : messages) {
        if (!m.finished || m.translation.isEmpty())
            continue;
        QTest::newRow(qPrintable(m.context + "/" + m.source + (m.comment.isEmpty() ? "" : "/" + m.comment)))
            << m.context << m.source << m.comment << m.numerus << m.translation;
        ++rows;
    }
    // An empty or unreadable catalogue would let this test pass without checking anything.
    QVERIFY2(rows > 0, "no finished translation in " KZ_ZH_CN_TS);
}

void TestTranslations::translated()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, comment);
    QFETCH(bool, numerus);
    QFETCH(QString, translation);

    const QByteArray contextUtf8 = context.toUtf8();
    const QByteArray sourceUtf8 = source.toUtf8();
    const QByteArray commentUtf8 = comment.toUtf8();
    const char* disambiguation = comment.isEmpty() ? nullptr : commentUtf8.constData();
    if (numerus) {
        // One form in Chinese; translate() puts the number in for %n.
        QCOMPARE(QCoreApplication::translate(contextUtf8.constData(), sourceUtf8.constData(), disambiguation, 1),
                 QString(translation).replace("%n", "1"));
    } else {
        QCOMPARE(QCoreApplication::translate(contextUtf8.constData(), sourceUtf8.constData(), disambiguation),
                 translation);
    }
}

void TestTranslations::cataloguesListSameMessages()
{
    // Each message as "context | source | disambiguation", in catalogue order.
    auto keys = [](const QString& path) {
        QString error;
        QStringList list;
        for (const Message& m : ReadCatalogue(path, &error))
            list.append(m.context + " | " + m.source + " | " + m.comment);
        if (!error.isEmpty())
            list.prepend("unreadable: " + error);
        return list;
    };
    const QStringList chinese = keys(QStringLiteral(KZ_ZH_CN_TS));
    const QStringList english = keys(QStringLiteral(KZ_EN_TS));
    QVERIFY(!chinese.isEmpty());
    for (const QString& key : chinese)
        QVERIFY2(english.contains(key), qPrintable("only in zh_cn.ts: " + key));
    for (const QString& key : english)
        QVERIFY2(chinese.contains(key), qPrintable("only in en.ts: " + key));
    QCOMPARE(english.size(), chinese.size());
}

QTEST_MAIN(TestTranslations)
#include "test_translations.moc"
