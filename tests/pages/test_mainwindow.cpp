// The main window against the simulated station: the cards a live read builds, the password
// prompt that 20 and 23 open, the toasts of the other results, the ownership of the connected
// sensor, and closing the window while a page is still open over it.

#include "KzPageTest.h"
#include "KzStationSensor.h"

#include "KzResult.h"
#include "KzSensor.h"
#include "KzStation.h"
#include "device_clearpass.h"
#include "device_sensorinfo.h"
#include "device_setup.h"
#include "globals.h"
#include "mainwindow.h"
#include "toast.h"


#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QWindow>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

Q_DECLARE_METATYPE(std::vector<KzStationLiveType>)

namespace {

using Live = std::vector<KzStationLiveType>;

// The eleven texts of one card, read from its grid: title, status, then name and value of the
// cells 0 to 3.
struct Card {
    QString objectName;
    QString title;
    QString status;
    QString statusStyle;
    QStringList names;
    QStringList values;
    QSize size;
};

QLabel* CardLabel(QWidget* card, int row, int column)
{
    auto* grid = qobject_cast<QGridLayout*>(card->layout());
    if (grid == nullptr)
        return nullptr;
    QLayoutItem* item = grid->itemAtPosition(row, column);
    return item != nullptr ? qobject_cast<QLabel*>(item->widget()) : nullptr;
}

std::vector<Card> Cards(MainWindow& window)
{
    std::vector<Card> cards;
    auto* list = window.findChild<QListWidget*>("listWidget");
    for (int i = 0; i < list->count(); ++i) {
        QWidget* widget = list->itemWidget(list->item(i));
        Card card;
        card.objectName = widget->objectName();
        card.title = CardLabel(widget, 0, 0)->text();
        card.status = CardLabel(widget, 0, 1)->text();
        card.statusStyle = CardLabel(widget, 0, 1)->styleSheet();
        for (int k = 0; k < 4; ++k) {
            card.names << CardLabel(widget, 2 * (k / 2) + 1, k % 2)->text();
            card.values << CardLabel(widget, 2 * (k / 2) + 2, k % 2)->text();
        }
        card.size = list->item(i)->sizeHint();
        cards.push_back(card);
    }
    return cards;
}

// A sensor that tells when it is deleted.
class ProbeSensor : public KzSensor {
public:
    explicit ProbeSensor(bool* deleted) : m_deleted(deleted) { *m_deleted = false; }
    ~ProbeSensor() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

QPushButton* Button(QWidget& root, const char* name)
{
    return root.findChild<QPushButton*>(name);
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsOnThePlaceholder();

    void cards_data();
    void cards();
    void cardsTwoToARow();
    void switchedOffType();
    void unknownTypesGetNoCard();

    void cardClick();

    void passwordPrompt_data();
    void passwordPrompt();
    void passwordPromptCancel();

    void readFailure_data();
    void readFailure();
    void status22ChangesNothing();
    void emptyReply();
    void refreshWithoutSensor();

    void busySensorOutlivesItsPlace();
    void closingWithAPageOpenReadsNothing_data();
    void closingWithAPageOpenReadsNothing();

private:
    // A station with these live values, a window showing, and a sensor connected to the station.
    void start(const Live& live, const std::string& password = std::string());
    void refresh();
    // Types through the window, as the platform delivers keys (to the focus widget).
    void typeIntoWindow(const QString& text);

    std::unique_ptr<KzStation> m_station;
    std::unique_ptr<MainWindow> m_window;
};

void TestMainWindow::initTestCase()
{
    KzPageTest::init();
}

void TestMainWindow::init()
{
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestMainWindow::cleanup()
{
    m_window.reset();
    ClearConnectedSensor();
    m_station.reset();
    sensorDataTypes.clear();
    sensorDataValues.clear();
}

void TestMainWindow::start(const Live& live, const std::string& password)
{
    KzStationConfig config;
    config.state.live = live;
    config.state.password = password;
    config.state.modbusAddress = 7;
    m_station = std::make_unique<KzStation>(config);
    m_station->Start();
    ReplaceConnectedSensor(KzPageTest::NewStationSensor(*m_station));
}

void TestMainWindow::refresh()
{
    KzPageTest::closeToasts(m_window.get());
    QTest::mouseClick(Button(*m_window, "pbt_refresh"), Qt::LeftButton);
}

void TestMainWindow::typeIntoWindow(const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(m_window->windowHandle(), c.toLatin1());
}

void TestMainWindow::startsOnThePlaceholder()
{
    auto* stack = m_window->findChild<QStackedWidget*>("stackedWidget");
    QCOMPARE(stack->currentIndex(), 1);
    QCOMPARE(m_window->findChild<QLabel*>("label")->text(), QString("所有设备"));
    QCOMPARE(m_window->findChild<QLabel*>("label_bg_2")->text(), QString("暂无传感量信息"));
    QCOMPARE(m_window->size(), QSize(400, windowHeight));
    QCOMPARE(sensorTypeEnabled, QVector<bool>(6, true));
    QVERIFY(sensorTypeList.isEmpty());

    // The floating add button: 64 x 64 at x 304 (400 - 64 - 32).
    QPushButton* add = nullptr;
    for (QPushButton* button : m_window->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
        add = button;
    QVERIFY(add != nullptr);
    QCOMPARE(add->size(), QSize(64, 64));
    QCOMPARE(add->x(), 304);
}

void TestMainWindow::cards_data()
{
    QTest::addColumn<Live>("live");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("values");

    QTest::newRow("dust: PM2.5, PM10, TSP = PM10 x 1.25")
        << Live{{1, {12, 35, 50, 0, 0, 0, 0, 0, 0}}} << "WContainer_1" << "粉尘"
        << QStringList{"PM2.5(ppm)", "PM10(ppm)", "TSP", ""} << QStringList{"35", "50", "62.5", ""};
    QTest::newRow("noise 456 / 10")
        << Live{{2, {456}}} << "WContainer_2" << "噪声"
        << QStringList{"噪声(db)", "", "", ""} << QStringList{"45.6", " ", " ", " "};
    QTest::newRow("light 1234567: six digits")
        << Live{{3, {1234567}}} << "WContainer_3" << "亮度"
        << QStringList{"亮度(Lux)", "", "", ""} << QStringList{"1.23457e+06", " ", " ", " "};
    QTest::newRow("air pressure 998 / 1000")
        << Live{{4, {998}}} << "WContainer_4" << "气压"
        << QStringList{"气压(KPa)", "", "", ""} << QStringList{"0.998", " ", " ", " "};
    QTest::newRow("temperature -35, humidity 456")
        << Live{{5, {-35, 456}}} << "WContainer_5" << "温湿度"
        << QStringList{"温度(°C)", "湿度(%RH)", "", ""} << QStringList{"-3.5", "45.6", " ", " "};
    QTest::newRow("wind 1234, 3, 90, direction 5")
        << Live{{6, {1234, 3, 90, 5}}} << "WContainer_6" << "风向风速"
        << QStringList{"风速(m/s)", "风力(级)", "风向", ""} << QStringList{"12.34", "3", "西南风", ""};
    QTest::newRow("wind direction 8: blank")
        << Live{{6, {0, 0, 0, 8}}} << "WContainer_6" << "风向风速"
        << QStringList{"风速(m/s)", "风力(级)", "风向", ""} << QStringList{"0", "0", " ", ""};
    QTest::newRow("wind direction -1: blank")
        << Live{{6, {0, 0, 0, -1}}} << "WContainer_6" << "风向风速"
        << QStringList{"风速(m/s)", "风力(级)", "风向", ""} << QStringList{"0", "0", " ", ""};
    QTest::newRow("wind direction 0: north")
        << Live{{6, {0, 0, 0, 0}}} << "WContainer_6" << "风向风速"
        << QStringList{"风速(m/s)", "风力(级)", "风向", ""} << QStringList{"0", "0", "北风", ""};
}

void TestMainWindow::cards()
{
    QFETCH(Live, live);
    QFETCH(QString, objectName);
    QFETCH(QString, title);
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);

    start(live);
    refresh();
    QCOMPARE(KzPageTest::latestToastText(m_window.get()), QString("刷新数据完成"));
    QCOMPARE(m_window->findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 0);

    const std::vector<Card> cards = Cards(*m_window);
    QCOMPARE(cards.size(), size_t(1));
    QCOMPARE(cards[0].objectName, objectName);
    QCOMPARE(cards[0].title, title);
    QCOMPARE(cards[0].status, QString("已连接"));
    QVERIFY(cards[0].statusStyle.contains("#00FF00"));
    QCOMPARE(cards[0].names, names);
    QCOMPARE(cards[0].values, values);
    QCOMPARE(sensorTypeList, QVector<int>{live[0].type});
    // The address byte of the reply is the sensor's Modbus address.
    QCOMPARE(m_kzSensor->m_modbusAddress, int(m_station->State().modbusAddress));
}

void TestMainWindow::cardsTwoToARow()
{
    start(KzStationState::DefaultLive({1, 2, 6, 2}));
    m_station->ModifyState([](KzStationState& s) { s.live[3].values = {777}; });
    refresh();

    const std::vector<Card> cards = Cards(*m_window);
    QCOMPARE(cards.size(), size_t(4));
    QCOMPARE(cards[0].objectName, QString("WContainer_1"));
    QCOMPARE(cards[1].objectName, QString("WContainer_2"));
    QCOMPARE(cards[2].objectName, QString("WContainer_6"));
    QCOMPARE(cards[3].objectName, QString("WContainer_2"));
    // A type listed twice gets two cards, each with its own values in reply order.
    QCOMPARE(cards[1].values[0], QString("65.3"));
    QCOMPARE(cards[3].values[0], QString("77.7"));
    QCOMPARE(sensorTypeList, (QVector<int>{1, 2, 6, 2}));

    // cw = (382 - 18) / 2 = 182; labels at least 91 x 36.
    QCOMPARE(m_window->findChild<QStackedWidget*>("stackedWidget")->width(), 382);
    QCOMPARE(cards[0].size, QSize(182, 182));
    auto* list = m_window->findChild<QListWidget*>("listWidget");
    QWidget* first = list->itemWidget(list->item(0));
    QCOMPARE(CardLabel(first, 2, 1)->minimumSize(), QSize(91, 36));
    // Two cards to a row.
    QCOMPARE(list->visualItemRect(list->item(0)).top(), list->visualItemRect(list->item(1)).top());
    QVERIFY(list->visualItemRect(list->item(2)).top() > list->visualItemRect(list->item(0)).top());
}

void TestMainWindow::switchedOffType()
{
    start(Live{{5, {253, 456}}, {2, {456}}});
    sensorTypeEnabled[4] = false;
    refresh();

    const std::vector<Card> cards = Cards(*m_window);
    QCOMPARE(cards.size(), size_t(2));
    QCOMPARE(cards[0].status, QString("未连接"));
    QVERIFY(cards[0].statusStyle.contains("#999999"));
    QCOMPARE(cards[0].values, (QStringList{"-", "-", " ", " "}));
    QCOMPARE(cards[1].status, QString("已连接"));
    QCOMPARE(cards[1].values[0], QString("45.6"));
}

void TestMainWindow::unknownTypesGetNoCard()
{
    // Types outside 1 to 6 carry no values; they index no six-entry table and get no card.
    start(Live{{0, {}}, {1, {12, 35, 50, 0, 0, 0, 0, 0, 0}}, {7, {}}, {65535, {}}, {2, {456}}});
    refresh();
    QCOMPARE(sensorDataTypes, (std::vector<uint16_t>{0, 1, 7, 65535, 2}));

    const std::vector<Card> cards = Cards(*m_window);
    QCOMPARE(cards.size(), size_t(2));
    QCOMPARE(cards[0].objectName, QString("WContainer_1"));
    QCOMPARE(cards[0].values[0], QString("35"));
    QCOMPARE(cards[1].objectName, QString("WContainer_2"));
    QCOMPARE(cards[1].values[0], QString("45.6"));
    QCOMPARE(sensorTypeList, (QVector<int>{1, 2}));

    // A display table that lost entries is read within its bounds (a missing flag: off).
    sensorTypeEnabled.resize(1);
    m_window->refreshSensorinfo(0);
    const std::vector<Card> shortTable = Cards(*m_window);
    QCOMPARE(shortTable[0].status, QString("已连接"));
    QCOMPARE(shortTable[1].status, QString("未连接"));
    sensorTypeEnabled = QVector<bool>(6, true);
}

void TestMainWindow::cardClick()
{
    start(Live{{5, {253, 456}}, {2, {456}}});
    sensorTypeEnabled[1] = false;
    refresh();
    KzPageTest::closeToasts(m_window.get());
    auto* list = m_window->findChild<QListWidget*>("listWidget");
    QCOMPARE(list->count(), 2);

    // A switched-off type: "Device not turned on", no page.
    m_window->on_listWidget_itemClicked(list->item(1));
    QCOMPARE(KzPageTest::latestToastText(m_window.get()), QString("设备未打开"));
    QVERIFY(m_window->findChild<Device_Sensorinfo*>() == nullptr);
    KzPageTest::closeToasts(m_window.get());

    // Object names that carry no sensor type 1 to 6 open nothing and read no table.
    for (const char* name : {"WContainer_0", "WContainer_7", "WContainer_-1", "WContainer_x", "WContainer", "Other_5"}) {
        auto* item = new QListWidgetItem(list);
        auto* widget = new QWidget(list);
        widget->setObjectName(name);
        list->setItemWidget(item, widget);
        m_window->on_listWidget_itemClicked(item);
        QVERIFY2(KzPageTest::latestToast(m_window.get()) == nullptr, name);
        QVERIFY2(m_window->findChild<Device_Sensorinfo*>() == nullptr, name);
    }

    // A switched-on type: the page of that type over the window (a click through the list).
    const QRect rect = list->visualItemRect(list->item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTRY_VERIFY(m_window->findChild<Device_Sensorinfo*>() != nullptr);
    auto* page = m_window->findChild<Device_Sensorinfo*>();
    QCOMPARE(page->geometry(), m_window->rect());
    QVERIFY(page->isVisible());
}

void TestMainWindow::passwordPrompt_data()
{
    QTest::addColumn<QString>("keyBefore");
    QTest::addColumn<int>("status");

    QTest::newRow("20: no key, the sensor has a password") << QString() << 20;
    QTest::newRow("23: a wrong key") << QString("654321") << 23;
}

void TestMainWindow::passwordPrompt()
{
    QFETCH(QString, keyBefore);
    QFETCH(int, status);

    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    start(KzStationState::DefaultLive({5}), "123456");
    if (!keyBefore.isEmpty())
        m_kzSensor->SetPassword(keyBefore.toStdWString(), false);
    std::vector<uint16_t> types;
    std::vector<int> values;
    int address = 1;
    QCOMPARE(m_kzSensor->ReadSensorData(types, values, &address), status);

    refresh();
    auto* dialog = m_window->findChild<Device_Clearpass*>();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->geometry(), m_window->rect());
    QCOMPARE(dialog->findChild<QLabel*>("label_clear")->text(), QString("密码管理"));
    QVERIFY(m_kzSensor != nullptr);
    QVERIFY(Cards(*m_window).empty());
    // The prompt is the answer: no toast says the refresh was done.
    QVERIFY(KzPageTest::liveToasts(m_window.get()).isEmpty());

    // A wrong password, typed at once through the window (the keyboard is in the field): the
    // dialog stays, the sensor keeps what was typed.
    KzPageTest::closeToasts(m_window.get());
    auto* edit = dialog->findChild<QLineEdit*>("lineEdit_pass");
    typeIntoWindow("111111");
    QCOMPARE(edit->text(), QString("111111"));
    QTest::mouseClick(Button(*dialog, "ptb_ok"), Qt::LeftButton);
    QCOMPARE(KzPageTest::latestToastText(m_window.get()), QString("密码验证失败"));
    QVERIFY(dialog->isVisible());
    QVERIFY(m_kzSensor->GetPassword() == L"111111");

    // The right one, typed over the refused one: stored, the dialog closes, the window reads
    // again and shows the cards.
    KzPageTest::closeToasts(m_window.get());
    typeIntoWindow("123456");
    QCOMPARE(edit->text(), QString("123456"));
    QPointer<Device_Clearpass> watch(dialog);
    QTest::mouseClick(Button(*dialog, "ptb_ok"), Qt::LeftButton);
    QCOMPARE(KzPageTest::latestToastText(m_window.get()), QString("密码验证成功"));
    QTRY_VERIFY(watch.isNull());
    QVERIFY(m_kzSensor != nullptr);
    QVERIFY(m_kzSensor->GetPassword() == L"123456");
    const std::vector<Card> cards = Cards(*m_window);
    QCOMPARE(cards.size(), size_t(1));
    QCOMPARE(cards[0].values[0], QString("23.5"));
    // No further prompt.
    QVERIFY(m_window->findChild<Device_Clearpass*>() == nullptr);
}

void TestMainWindow::passwordPromptCancel()
{
    // Cards from a first read, then the sensor asks for a password: Cancel forgets the sensor and
    // empties the cards.
    start(KzStationState::DefaultLive({2}));
    refresh();
    QCOMPARE(Cards(*m_window).size(), size_t(1));
    m_station->AddFault(KzStationFault::Refuse(20).Times(1));
    refresh();
    auto* dialog = m_window->findChild<Device_Clearpass*>();
    QVERIFY(dialog != nullptr);
    KzPageTest::closeToasts(m_window.get());

    const size_t requests = m_station->RequestCount();
    QPointer<Device_Clearpass> watch(dialog);
    QTest::mouseClick(Button(*dialog, "ptb_cancel"), Qt::LeftButton);
    QTRY_VERIFY(watch.isNull());
    QVERIFY(m_kzSensor == nullptr);
    QCOMPARE(m_window->findChild<QListWidget*>("listWidget")->count(), 0);
    QCOMPARE(m_station->RequestCount(), requests); // nothing read after the cancel

    refresh();
    QCOMPARE(KzPageTest::latestToastText(m_window.get()), QString("设备未连接"));
}

void TestMainWindow::readFailure_data()
{
    QTest::addColumn<int>("refusal"); // the station's refusal; 0: the station is stopped
    QTest::addColumn<int>("code");

    QTest::newRow("refusal 1") << 1 << 1;
    QTest::newRow("refusal 21") << 21 << 21;
    QTest::newRow("refusal 24") << 24 << 24;
    QTest::newRow("refusal 0xFFFF") << 0xFFFF << 0xFFFF;
    QTest::newRow("nobody listening: no transport") << 0 << KzResult::NoTransport;
}

void TestMainWindow::readFailure()
{
    QFETCH(int, refusal);
    QFETCH(int, code);

    start(KzStationState::DefaultLive({2}));
    refresh();
    QCOMPARE(Cards(*m_window).size(), size_t(1));

    if (refusal != 0)
        m_station->AddFault(KzStationFault::Refuse(static_cast<uint16_t>(refusal)));
    else
        m_station->Stop();
    refresh();

    // Only "Data read error" directly followed by the code: the failed refresh is not reported
    // as done, so no newer toast covers the error.
    const QList<Toast*> toasts = KzPageTest::liveToasts(m_window.get());
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(KzPageTest::toastText(toasts[0]), QString("数据读取错误") + QString::number(code));
    QVERIFY(m_kzSensor == nullptr);
    QVERIFY(m_window->findChild<Device_Clearpass*>() == nullptr);
    // The old cards stay.
    QCOMPARE(Cards(*m_window).size(), size_t(1));

    // The sensor was dropped: the next refresh says so.
    refresh();
    const QList<Toast*> next = KzPageTest::liveToasts(m_window.get());
    QCOMPARE(next.size(), 1);
    QCOMPARE(KzPageTest::toastText(next[0]), QString("设备未连接"));
}

void TestMainWindow::status22ChangesNothing()
{
    start(KzStationState::DefaultLive({2}));
    m_station->AddFault(KzStationFault::Refuse(22));
    refresh();
    // 22 shows nothing; nothing was read, so the refresh is not reported as done either.
    QVERIFY(KzPageTest::liveToasts(m_window.get()).isEmpty());
    QVERIFY(m_kzSensor != nullptr);
    QVERIFY(m_window->findChild<Device_Clearpass*>() == nullptr);
    QCOMPARE(m_window->findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 1);
}

void TestMainWindow::emptyReply()
{
    start(Live{});
    refresh();
    // The empty read's toast alone: the cards were not refreshed.
    const QList<Toast*> toasts = KzPageTest::liveToasts(m_window.get());
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(KzPageTest::toastText(toasts[0]), QString("数据读取为空"));
    QCOMPARE(m_window->findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 1);
    QVERIFY(m_kzSensor != nullptr);
}

void TestMainWindow::refreshWithoutSensor()
{
    refresh();
    const QList<Toast*> toasts = KzPageTest::liveToasts(m_window.get());
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(KzPageTest::toastText(toasts[0]), QString("设备未连接"));
}

void TestMainWindow::busySensorOutlivesItsPlace()
{
    start(KzStationState::DefaultLive({2}));
    bool deleted = false;
    ReplaceConnectedSensor(KzPageTest::NewStationSensor<ProbeSensor>(*m_station, &deleted));
    KzSensor* sensor = m_kzSensor;

    // A firmware transfer at work on the sensor (a thread that holds it) while a failed read makes
    // the window drop it: the sensor leaves m_kzSensor but lives until the thread lets it go.
    KzSensorHold busy = KzSensorHold::connected();
    QCOMPARE(busy.get(), sensor);
    std::promise<void> release;
    std::thread worker([hold = std::move(busy), go = release.get_future()]() mutable {
        go.wait();
        float progress = hold.get()->m_progress.load(); // still a whole sensor
        (void)progress;
        hold.reset();
    });
    KzSensorHold page = KzSensorHold::connected(); // a page that still keeps it too

    m_station->AddFault(KzStationFault::Refuse(1));
    refresh();
    QVERIFY(m_kzSensor == nullptr);
    QVERIFY(!deleted);

    release.set_value();
    worker.join();
    QVERIFY(!deleted); // the page still holds it
    page.reset();
    QVERIFY(deleted);

    // Replacing a sensor nobody holds deletes it at once.
    bool replacedDeleted = false;
    ReplaceConnectedSensor(new ProbeSensor(&replacedDeleted));
    ReplaceConnectedSensor(new KzSensor());
    QVERIFY(replacedDeleted);
}

void TestMainWindow::closingWithAPageOpenReadsNothing_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("a page that signals its end") << "signalling";
    QTest::newRow("the password prompt") << "password";
    QTest::newRow("the settings menu") << "setup";
}

void TestMainWindow::closingWithAPageOpenReadsNothing()
{
    QFETCH(QString, page);

    start(KzStationState::DefaultLive({2}));
    if (page == "signalling") {
        // A page whose end the window answers with a reload, as it does for the search dialog
        // (setSearchclose() from its destructor) and the settings menu (destroyed()).
        auto* child = new QWidget(m_window.get());
        connect(child, &QObject::destroyed, m_window.get(), &MainWindow::loadSensorinfo);
        child->setGeometry(m_window->rect());
        child->show();
    } else if (page == "password") {
        m_station->AddFault(KzStationFault::Refuse(23).Times(1));
        refresh();
        QVERIFY(m_window->findChild<Device_Clearpass*>() != nullptr);
    } else {
        QTest::mouseClick(Button(*m_window, "pbt_setup"), Qt::LeftButton);
        QVERIFY(m_window->findChild<Device_Setup*>() != nullptr);
    }
    KzPageTest::closeToasts(m_window.get());

    const size_t requests = m_station->RequestCount();
    m_window->close();
    m_window.reset();
    QCOMPARE(m_station->RequestCount(), requests);
    QVERIFY(m_kzSensor != nullptr);
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
