// The sensor type page against the simulated station over TCP on 127.0.0.1: the live grid of one
// type, one history chart per quantity from the station's "SENS" file, the question the page asks
// when the sensor answers 22, and the toasts of failed reads and of the refresh button. A scripted
// sensor stands in only where the sensor model cannot deliver the shape (values shorter than their
// types promise).

#include "KzPageTest.h"
#include "KzStationSensor.h"

#include "Kz6Command.h"
#include "KzResult.h"
#include "KzSensor.h"
#include "KzStation.h"
#include "KzString.h"
#include "device_sensorinfo.h"
#include "globals.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using QtCharts::QChartView;
using QtCharts::QLineSeries;
using QtCharts::QValueAxis;

Q_DECLARE_METATYPE(std::vector<KzStationLiveType>)

namespace {

using Live = std::vector<KzStationLiveType>;

// The "SENS" history file: 8 header bytes, the header word, the type codes, the record count and
// the records (each the value runs of all types), all little-endian.
std::vector<uint8_t> HistoryFile(const std::vector<uint16_t>& types, const std::vector<std::vector<int32_t>>& records)
{
    std::vector<uint8_t> file = {'K', 'Z', 'H', 'I', 'S', 'T', 0, 1};
    const auto put16 = [&file](uint16_t v) {
        file.push_back(static_cast<uint8_t>(v & 0xFF));
        file.push_back(static_cast<uint8_t>(v >> 8));
    };
    put16(0x1234); // header word
    file.push_back(static_cast<uint8_t>(types.size()));
    for (const uint16_t type : types)
        put16(type);
    put16(static_cast<uint16_t>(records.size()));
    for (const auto& record : records) {
        for (const int32_t value : record) {
            const auto u = static_cast<uint32_t>(value);
            for (int shift = 0; shift < 32; shift += 8)
                file.push_back(static_cast<uint8_t>((u >> shift) & 0xFF));
        }
    }
    return file;
}

// A sensor whose reads give fixed vectors, for shapes the sensor model never produces.
class ScriptedSensor : public KzSensor {
public:
    std::vector<uint16_t> liveTypes;
    std::vector<int> liveValues;
    std::vector<uint16_t> historyTypes;
    std::vector<std::vector<int>> historyRecords;

    int ReadSensorData(std::vector<uint16_t>& types, std::vector<int>& values, int* /*address*/) override
    {
        types = liveTypes;
        values = liveValues;
        return KzResult::Ok;
    }
    int ReadSensorHIData(std::vector<uint16_t>& types, std::vector<std::vector<int>>& records,
                         uint16_t* /*headerWord*/) override
    {
        types = historyTypes;
        records = historyRecords;
        return KzResult::Ok;
    }
};

// Answers every message box that opens while it lives, and remembers what each asked.
class BoxAnswerer {
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer) : m_answer(answer)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this]() { answerOpenBox(); });
        m_timer.start(10);
    }

    QStringList titles;
    QStringList texts;
    QStringList buttons; // the standard buttons each box offered, as "Yes|No"

private:
    void answerOpenBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        titles << box->windowTitle();
        texts << box->text();
        QStringList offered;
        if (box->button(QMessageBox::Yes) != nullptr)
            offered << "Yes";
        if (box->button(QMessageBox::No) != nullptr)
            offered << "No";
        buttons << offered.join('|');
        box->button(m_answer)->click();
    }

    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
};

// What the live grid shows: the name and value text of every quantity, in order.
struct GridContent {
    QStringList names;
    QStringList values;
    int labels = 0; // every label in the grid
};

GridContent ReadGrid(const QWidget* widgetSensor)
{
    GridContent content;
    const auto* grid = qobject_cast<const QGridLayout*>(widgetSensor->layout());
    if (grid == nullptr)
        return content;
    content.labels = grid->count();
    for (int pair = 0; 2 * pair + 2 < grid->rowCount(); ++pair) {
        for (int column = 0; column < 2; ++column) {
            QLayoutItem* name = grid->itemAtPosition(2 * pair + 1, column);
            QLayoutItem* value = grid->itemAtPosition(2 * pair + 2, column);
            if (name == nullptr || value == nullptr)
                continue;
            content.names << qobject_cast<QLabel*>(name->widget())->text();
            content.values << qobject_cast<QLabel*>(value->widget())->text();
        }
    }
    return content;
}

struct ChartContent {
    QString title;
    QList<QPointF> points;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    QString xFormat, yFormat;
    QSize sizeHint;
};

QList<ChartContent> ReadCharts(const QListWidget* list)
{
    QList<ChartContent> charts;
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        const auto* view = qobject_cast<QChartView*>(list->itemWidget(item));
        if (view == nullptr || view->chart() == nullptr)
            continue;
        ChartContent content;
        content.title = view->chart()->title();
        content.sizeHint = item->sizeHint();
        const auto series = view->chart()->series();
        if (!series.isEmpty())
            content.points = qobject_cast<QLineSeries*>(series.first())->points();
        const auto xs = view->chart()->axes(Qt::Horizontal);
        const auto ys = view->chart()->axes(Qt::Vertical);
        if (!xs.isEmpty() && !ys.isEmpty()) {
            const auto* x = qobject_cast<QValueAxis*>(xs.first());
            const auto* y = qobject_cast<QValueAxis*>(ys.first());
            content.xMin = x->min();
            content.xMax = x->max();
            content.yMin = y->min();
            content.yMax = y->max();
            content.xFormat = x->labelFormat();
            content.yFormat = y->labelFormat();
        }
        charts << content;
    }
    return charts;
}

// The window the page is opened over, as the main window opens it.
struct Host {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    Host()
    {
        window->resize(400, 848);
        window->show();
    }

    QPointer<Device_Sensorinfo> open(int type)
    {
        auto* page = new Device_Sensorinfo(type, window.get());
        page->setGeometry(window->rect());
        page->show();
        return page;
    }
};

// The texts of the toasts that show over the page, oldest first.
QStringList ToastTexts(const QWidget* page)
{
    QStringList texts;
    for (const Toast* toast : KzPageTest::liveToasts(page))
        texts << KzPageTest::toastText(toast);
    return texts;
}

void SaveShot(QWidget* widget, const QString& name)
{
    const QByteArray dir = qgetenv("KZ_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        widget->grab().save(QString::fromLocal8Bit(dir) + "/" + name);
}

} // namespace

class TestDeviceSensorinfo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void liveGrid_data();
    void liveGrid();
    void shortReplyReadsNothingPastTheValues();
    void historyCharts_data();
    void historyCharts();
    void emptyHistoryClearsCharts();
    void password22AsksToDeleteIt_data();
    void password22AsksToDeleteIt();
    void failedReadShowsTheCode();
    void refreshRereadsAndReports();
    void refreshKeepsTheGridAsOpened_data();
    void refreshKeepsTheGridAsOpened();
    void failedRefreshIsNotReportedDone_data();
    void failedRefreshIsNotReportedDone();
    void noSensorShowsNothing();
    void returnClosesThePage();

private:
    // A station on 127.0.0.1 and the connected sensor that reaches it.
    std::unique_ptr<KzStation> startStation(const Live& live, const std::vector<uint8_t>* history = nullptr);
};

void TestDeviceSensorinfo::initTestCase()
{
    KzPageTest::init();
}

void TestDeviceSensorinfo::cleanup()
{
    ClearConnectedSensor();
    sensorDataTypes.clear();
    sensorDataValues.clear();
}

std::unique_ptr<KzStation> TestDeviceSensorinfo::startStation(const Live& live, const std::vector<uint8_t>* history)
{
    KzStationConfig config;
    config.state.live = live;
    config.state.modbusAddress = 7;
    if (history != nullptr)
        config.state.files["SENS"] = *history;
    auto station = std::make_unique<KzStation>(config);
    station->Start();
    ReplaceConnectedSensor(KzPageTest::NewStationSensor(*station));
    return station;
}

void TestDeviceSensorinfo::liveGrid_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Live>("live");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("height");

    QTest::newRow("dust: 9 values, 5 row pairs")
        << 1 << Live{{1, {12, 35, 50, 2100, 1500, 420, 95, 12, 3}}} << "Dust"
        << QStringList{"12", "35", "50", "2100", "1500", "420", "95", "12", "3"} << 200;
    QTest::newRow("temperature humidity: divided by 10")
        << 5 << Live{{5, {253, 456}}} << "temperature humidity" << QStringList{"25.3", "45.6"} << 40;
    QTest::newRow("noise after types 5 and 1: value index 11")
        << 2 << Live{{5, {253, 456}}, {1, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {2, {789}}} << "Noise"
        << QStringList{"78.9"} << 40;
    QTest::newRow("light: six significant digits") << 3 << Live{{3, {1234567}}} << "Light"
                                                    << QStringList{"1.23457e+06"} << 40;
    QTest::newRow("wind: 4 values, 2 row pairs")
        << 6 << Live{{6, {1234, 3, 90, 5}}} << "Wind direction and speed"
        << QStringList{"12.34", "3", "90", "5"} << 80;
    QTest::newRow("a code outside 1-6 before the type takes no values")
        << 4 << Live{{9, {}}, {4, {998}}} << "Air pressure" << QStringList{"0.998"} << 40;
    QTest::newRow("type missing from the reply: no values")
        << 4 << Live{{1, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {2, {60}}} << "Air pressure" << QStringList{} << 40;
    QTest::newRow("page type 7: no name, no values")
        << 7 << Live{{1, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {7, {}}} << "" << QStringList{} << 40;
    QTest::newRow("page type 0: no name, no values") << 0 << Live{{2, {60}}} << "" << QStringList{} << 40;
}

void TestDeviceSensorinfo::liveGrid()
{
    QFETCH(int, type);
    QFETCH(Live, live);
    QFETCH(QString, title);
    QFETCH(QStringList, values);
    QFETCH(int, height);

    const auto station = startStation(live);
    Host host;
    const QPointer<Device_Sensorinfo> page = host.open(type);

    QCOMPARE(page->findChild<QLabel*>("label_title")->text(), title);
    const auto* widgetSensor = page->findChild<QWidget*>("widget_sensor");
    const GridContent grid = ReadGrid(widgetSensor);
    QCOMPARE(grid.values, values);
    QCOMPARE(grid.labels, 2 * values.size());
    QStringList names;
    for (int i = 0; i < values.size(); ++i)
        names << ItemLabel(type, i);
    QCOMPARE(grid.names, names);
    // At least 40 px per row pair, and tall enough that no label is cut off.
    QVERIFY2(widgetSensor->height() >= height, qPrintable(QString::number(widgetSensor->height())));
    QCOMPARE(widgetSensor->minimumHeight(), widgetSensor->height());
    widgetSensor->layout()->activate();
    for (const QLabel* label : widgetSensor->findChildren<QLabel*>())
        QVERIFY2(label->geometry().bottom() < widgetSensor->height(), qPrintable(label->text()));
    // The reply's address became the sensor's Modbus address; the globals hold the reply.
    QCOMPARE(m_kzSensor->m_modbusAddress, 7);
    QCOMPARE(sensorDataTypes.size(), live.size());

    if (type == 1) {
        // The ninth value stands alone in the left column of the last row pair.
        const auto* layout = qobject_cast<const QGridLayout*>(widgetSensor->layout());
        QVERIFY(layout->itemAtPosition(10, 0) != nullptr);
        QVERIFY(layout->itemAtPosition(9, 1) == nullptr);
        QCOMPARE(qobject_cast<QLabel*>(layout->itemAtPosition(10, 0)->widget())->text(), QString("3"));
    }
}

void TestDeviceSensorinfo::shortReplyReadsNothingPastTheValues()
{
    // Type 1 promises nine values but only four arrive; type 5's run would start past the end.
    auto* sensor = new ScriptedSensor;
    sensor->liveTypes = {1, 5};
    sensor->liveValues = {12, 35, 50, 7};
    sensor->historyTypes = {5};
    sensor->historyRecords = {{253, 456}, {260}, {}};
    ReplaceConnectedSensor(sensor);
    Host host;

    const QPointer<Device_Sensorinfo> dust = host.open(1);
    QCOMPARE(ReadGrid(dust->findChild<QWidget*>("widget_sensor")).values, (QStringList{"12", "35", "50", "7"}));
    dust->close();

    const QPointer<Device_Sensorinfo> climate = host.open(5);
    QCOMPARE(ReadGrid(climate->findChild<QWidget*>("widget_sensor")).values, QStringList{});
    // A record too short for a quantity gives that chart no point; the X axis counts all records.
    const QList<ChartContent> charts = ReadCharts(climate->findChild<QListWidget*>("listWidget"));
    QCOMPARE(charts.size(), 2);
    QCOMPARE(charts[0].points, (QList<QPointF>{{0, 25.3}, {1, 26.0}}));
    QCOMPARE(charts[1].points, (QList<QPointF>{{0, 45.6}}));
    QCOMPARE(charts[0].xMax, 3.0);
}

void TestDeviceSensorinfo::historyCharts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("charts");

    QTest::newRow("temperature humidity, 24 records: 2 charts") << 5 << 24 << 2;
    QTest::newRow("dust after type 5, 3 records: 9 charts") << 1 << 3 << 9;
    QTest::newRow("wind, not in the history: no chart") << 6 << 3 << 0;
}

void TestDeviceSensorinfo::historyCharts()
{
    QFETCH(int, type);
    QFETCH(int, records);
    QFETCH(int, charts);

    // History of types 5 and 1: record r holds temperature 200 + r, humidity 400 + r and the
    // dust values 10 * r + 0 .. 10 * r + 8.
    std::vector<std::vector<int32_t>> history;
    for (int r = 0; r < records; ++r) {
        std::vector<int32_t> record = {200 + r, 400 + r};
        for (int i = 0; i < 9; ++i)
            record.push_back(10 * r + i);
        history.push_back(record);
    }
    const std::vector<uint8_t> file = HistoryFile({5, 1}, history);
    const auto station = startStation(KzStationState::DefaultLive({1, 5, 6}), &file);
    Host host;
    const QPointer<Device_Sensorinfo> page = host.open(type);
    const QList<ChartContent> shown = ReadCharts(page->findChild<QListWidget*>("listWidget"));
    QCOMPARE(shown.size(), charts);

    const int offset = type == 5 ? 0 : 2;
    for (int j = 0; j < shown.size(); ++j) {
        const ChartContent& chart = shown[j];
        QCOMPARE(chart.title, ItemLabel(type, j));
        QCOMPARE(chart.sizeHint, QSize(364, 364));
        QCOMPARE(chart.xMin, 0.0);
        QCOMPARE(chart.xMax, double(records));
        QCOMPARE(chart.yMin, double(ItemRange(type, j).first));
        QCOMPARE(chart.yMax, double(ItemRange(type, j).second));
        QCOMPARE(chart.xFormat, QString("%d"));
        QCOMPARE(chart.yFormat, QString("%d"));
        QCOMPARE(chart.points.size(), records);
        for (int r = 0; r < records; ++r) {
            QCOMPARE(chart.points[r].x(), double(r));
            QCOMPARE(chart.points[r].y(), history[r][offset + j] * 1.0 / ItemDivisor(type, j));
        }
    }
    if (type == 5) {
        QCOMPARE(shown[0].yMin, -45.0);
        QCOMPARE(shown[0].yMax, 120.0);
        QCOMPARE(shown[1].yMax, 100.0);
        SaveShot(page, "searchpage_sensorinfo.png");
    }
    QCOMPARE(KzPageTest::latestToastText(page), QString());
}

void TestDeviceSensorinfo::emptyHistoryClearsCharts()
{
    const std::vector<uint8_t> file = HistoryFile({5}, {});
    const auto station = startStation(KzStationState::DefaultLive({5}), &file);
    Host host;
    const QPointer<Device_Sensorinfo> page = host.open(5);
    QCOMPARE(page->findChild<QListWidget*>("listWidget")->count(), 0);
    QCOMPARE(KzPageTest::latestToastText(page), QString("Data read is empty"));
    // The live grid was filled all the same.
    QCOMPARE(ReadGrid(page->findChild<QWidget*>("widget_sensor")).values, (QStringList{"23.5", "56"}));
}

void TestDeviceSensorinfo::password22AsksToDeleteIt_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<bool>("passwordKept");

    // Yes clears the kept password, so the history read that follows goes unkeyed and is not
    // refused; No keeps it, and the history read is refused and asks again.
    QTest::newRow("yes") << int(QMessageBox::Yes) << 1 << false;
    QTest::newRow("no") << int(QMessageBox::No) << 2 << true;
}

void TestDeviceSensorinfo::password22AsksToDeleteIt()
{
    QFETCH(int, answer);
    QFETCH(int, boxes);
    QFETCH(bool, passwordKept);

    // The station has no password; the program keys its requests with one: status 22.
    const auto station = startStation(KzStationState::DefaultLive({5}));
    m_kzSensor->SetPassword(L"123456", false);

    Host host;
    BoxAnswerer answerer(static_cast<QMessageBox::StandardButton>(answer));
    const QPointer<Device_Sensorinfo> page = host.open(5);

    QCOMPARE(answerer.titles.size(), boxes);
    for (int i = 0; i < boxes; ++i) {
        QCOMPARE(answerer.titles[i], QString("tip"));
        QCOMPARE(answerer.texts[i], QString("Delete software password?"));
        QCOMPARE(answerer.buttons[i], QString("Yes|No"));
    }
    QCOMPARE(m_kzSensor->GetPassword() == L"123456", passwordKept);
    QVERIFY(m_kzSensor != nullptr); // the page never drops the sensor
    // No new read follows the answer: the grid stays empty, and the refusal shows no toast.
    QCOMPARE(ReadGrid(page->findChild<QWidget*>("widget_sensor")).labels, 0);
    QCOMPARE(page->findChild<QLabel*>("label_title")->text(), QString());
    for (const Toast* toast : KzPageTest::liveToasts(page))
        QVERIFY(!KzPageTest::toastText(toast).contains("22"));
}

void TestDeviceSensorinfo::failedReadShowsTheCode()
{
    const auto station = startStation(KzStationState::DefaultLive({5}));
    station->AddFault(KzStationFault::Refuse(9).On(0xA7, 2));
    Host host;
    const QPointer<Device_Sensorinfo> page = host.open(5);
    QCOMPARE(KzPageTest::toastText(KzPageTest::liveToasts(page).value(0)), QString("Data read error9"));
    QCOMPARE(ReadGrid(page->findChild<QWidget*>("widget_sensor")).labels, 0);
    QVERIFY(m_kzSensor != nullptr);
}

void TestDeviceSensorinfo::refreshRereadsAndReports()
{
    const std::vector<uint8_t> file = HistoryFile({5}, {{250, 500}, {251, 501}});
    const auto station = startStation(Live{{5, {253, 456}}}, &file);
    Host host;
    const QPointer<Device_Sensorinfo> page = host.open(5);
    KzPageTest::closeToasts(page);

    // New values on the station: the refresh shows them and says it is done.
    station->ModifyState([](KzStationState& state) { state.live = Live{{5, {-35, 650}}}; });
    QTest::mouseClick(page->findChild<QPushButton*>("pbt_refresh"), Qt::LeftButton);
    QCOMPARE(ReadGrid(page->findChild<QWidget*>("widget_sensor")).values, (QStringList{"-3.5", "65"}));
    QCOMPARE(ToastTexts(page), QStringList{"Data refresh is complete"});
    QCOMPARE(ReadCharts(page->findChild<QListWidget*>("listWidget")).size(), 2);
}

void TestDeviceSensorinfo::refreshKeepsTheGridAsOpened_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Live>("live");

    QTest::newRow("dust: 9 values") << 1 << Live{{1, {12, 35, 50, 2100, 1500, 420, 95, 12, 3}}};
    QTest::newRow("temperature humidity") << 5 << Live{{5, {253, 456}}};
}

// A refresh rebuilds the grid as the page built it when it opened: the same height, every label
// in the same place and as large as its text needs (the last dust value whole, not cut in half).
void TestDeviceSensorinfo::refreshKeepsTheGridAsOpened()
{
    QFETCH(int, type);
    QFETCH(Live, live);

    const auto station = startStation(live);
    Host host;
    const QPointer<Device_Sensorinfo> page = host.open(type);
    QVERIFY(QTest::qWaitForWindowExposed(host.window.get()));
    auto* widgetSensor = page->findChild<QWidget*>("widget_sensor");

    struct Look {
        int height = 0;
        QList<QRect> labels; // in grid order
        QStringList cut;     // the texts of labels smaller than their text or outside the grid
    };
    const auto look = [widgetSensor]() {
        QApplication::processEvents(); // the new labels show and the layout settles
        Look seen;
        seen.height = widgetSensor->height();
        const auto* grid = qobject_cast<const QGridLayout*>(widgetSensor->layout());
        for (int index = 0; grid != nullptr && index < grid->count(); ++index) {
            const auto* label = qobject_cast<const QLabel*>(grid->itemAt(index)->widget());
            seen.labels << label->geometry();
            const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                          : label->sizeHint().height();
            if (label->height() < needed || label->geometry().bottom() >= widgetSensor->height())
                seen.cut << label->text();
        }
        return seen;
    };

    const Look opened = look();
    QCOMPARE(opened.labels.size(), 2 * ItemCount(type));
    QVERIFY2(opened.cut.isEmpty(), qPrintable(opened.cut.join(", ")));
    KzPageTest::closeToasts(page);
    for (int refresh = 1; refresh <= 2; ++refresh) {
        QTest::mouseClick(page->findChild<QPushButton*>("pbt_refresh"), Qt::LeftButton);
        const Look refreshed = look();
        QVERIFY2(refreshed.cut.isEmpty(), qPrintable(refreshed.cut.join(", ")));
        QCOMPARE(refreshed.height, opened.height);
        QCOMPARE(refreshed.labels, opened.labels);
    }
    SaveShot(page, QString("sensorinfo-refreshed-type%1.png").arg(type));
}

void TestDeviceSensorinfo::failedRefreshIsNotReportedDone_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("toasts");     // every toast the refresh leaves, oldest first
    QTest::addColumn<QStringList>("grid");       // the live grid afterwards
    QTest::addColumn<int>("charts");             // the history charts afterwards

    const QString unreachable = QString("Data read error") + QString::number(KzResult::NoTransport);
    // The live values are new on the station (-3.5, 65); the history holds 3 records.
    QTest::newRow("station stopped: both reads fail, the page keeps its old values")
        << "stopped" << QStringList{unreachable, unreachable} << QStringList{"25.3", "45.6"} << 2;
    QTest::newRow("live read refused: its error, the history is redrawn")
        << "live refused" << QStringList{"Data read error9"} << QStringList{"25.3", "45.6"} << 2;
    QTest::newRow("history read refused: the grid is new, the error stays")
        << "history refused" << QStringList{"Data read error9"} << QStringList{"-3.5", "65"} << 2;
    QTest::newRow("empty history: its toast alone")
        << "history empty" << QStringList{"Data read is empty"} << QStringList{"-3.5", "65"} << 0;
    QTest::newRow("live read wants the password (20): nothing shown on this page")
        << "live 20" << QStringList{} << QStringList{"25.3", "45.6"} << 2;
}

void TestDeviceSensorinfo::failedRefreshIsNotReportedDone()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, toasts);
    QFETCH(QStringList, grid);
    QFETCH(int, charts);

    const std::vector<uint8_t> file = HistoryFile({5}, {{250, 500}, {251, 501}});
    const auto station = startStation(Live{{5, {253, 456}}}, &file);
    Host host;
    const QPointer<Device_Sensorinfo> page = host.open(5);
    QCOMPARE(ReadCharts(page->findChild<QListWidget*>("listWidget")).size(), 2);
    KzPageTest::closeToasts(page);

    station->ModifyState([](KzStationState& state) { state.live = Live{{5, {-35, 650}}}; });
    if (fault == "stopped")
        station->Stop();
    else if (fault == "live refused")
        station->AddFault(KzStationFault::Refuse(9).On(Kz6Command::GroupSensor, Kz6Command::CodeReadSensorData));
    else if (fault == "history refused")
        station->AddFault(KzStationFault::Refuse(9).OnGroup(Kz6Command::GroupFile));
    else if (fault == "history empty")
        station->ModifyState([](KzStationState& state) { state.files["SENS"] = HistoryFile({5}, {}); });
    else if (fault == "live 20")
        station->AddFault(KzStationFault::Refuse(20).On(Kz6Command::GroupSensor, Kz6Command::CodeReadSensorData));

    QTest::mouseClick(page->findChild<QPushButton*>("pbt_refresh"), Qt::LeftButton);
    QCOMPARE(ToastTexts(page), toasts);
    QCOMPARE(ReadGrid(page->findChild<QWidget*>("widget_sensor")).values, grid);
    QCOMPARE(ReadCharts(page->findChild<QListWidget*>("listWidget")).size(), charts);
    QVERIFY(m_kzSensor != nullptr); // the page never drops the sensor
}

void TestDeviceSensorinfo::noSensorShowsNothing()
{
    QVERIFY(m_kzSensor == nullptr);
    sensorDataTypes = {5};
    sensorDataValues = {253, 456};
    Host host;
    const QPointer<Device_Sensorinfo> page = host.open(5);
    QCOMPARE(page->findChild<QLabel*>("label_title")->text(), QString());
    QVERIFY(page->findChild<QWidget*>("widget_sensor")->layout() == nullptr);
    QCOMPARE(page->findChild<QListWidget*>("listWidget")->count(), 0);
    QVERIFY(KzPageTest::liveToasts(page).isEmpty());
    // Nothing was read: the globals keep the earlier reading.
    QCOMPARE(sensorDataValues.size(), size_t(2));
}

void TestDeviceSensorinfo::returnClosesThePage()
{
    const auto station = startStation(KzStationState::DefaultLive({2}));
    Host host;
    const QPointer<Device_Sensorinfo> page = host.open(2);
    KzPageTest::closeToasts(page);
    auto* back = page->findChild<QPushButton*>("pbt_return");
    QCOMPARE(back->toolTip(), QString("Save"));
    QTest::mouseClick(back, Qt::LeftButton);
    QTRY_VERIFY(page.isNull());
    QVERIFY(m_kzSensor != nullptr);
}

QTEST_MAIN(TestDeviceSensorinfo)
#include "test_device_sensorinfo.moc"
