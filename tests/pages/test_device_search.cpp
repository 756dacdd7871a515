// The device search dialog against simulated stations. The search broadcasts, so this test runs
// only inside the private network namespace that scripts/netns-run.sh makes (veth v0,
// 10.77.0.1/24): the stations listen there on UDP port 5009 for the search and on TCP for the
// connection, and report the namespace's address.
//
// The dialog shows the first search pass that finds anything and stops searching. Where a case
// needs every station's answer in that one pass, the dialog gets a search window of a second
// (WideSearch) instead of the program's 100 ms, which a busy machine can overrun.

#include "KzPageTest.h"

#include "KzNetns.h"
#include "KzResult.h"
#include "KzSensor.h"
#include "KzSocket.h"
#include "KzStation.h"
#include "KzString.h"
#include "device_search.h"
#include "globals.h"
#include "loadingdialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct StationSetup {
    std::string barcode;
    uint16_t controllerType;
};
using StationSetups = std::vector<StationSetup>;

constexpr uint16_t kSearchPort = 5009;

std::string NamespaceAddress()
{
    return kztest::NetnsEnv("KZ_NETNS_ADDR", "10.77.0.1");
}

// The dialog's times with a search window of a second.
Device_Search::Timing WideSearch(Device_Search::Timing timing = Device_Search::Timing())
{
    timing.searchWindow = std::chrono::seconds(1);
    return timing;
}

// A station that the search finds at the namespace's address and that answers TCP there.
std::unique_ptr<KzStation> StartStation(const StationSetup& setup)
{
    KzStationConfig config;
    config.tcpAddress = NamespaceAddress();
    config.udpPorts = {kSearchPort};
    config.state.barcode = setup.barcode;
    config.state.controllerType = setup.controllerType;
    config.state.ipAddress = NamespaceAddress();
    config.state.live = KzStationState::DefaultLive({2, 5});
    auto station = std::make_unique<KzStation>(config);
    station->Start();
    return station;
}

// Debug lines written while it lives.
class MessageLog {
public:
    MessageLog()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&MessageLog::handle);
    }
    ~MessageLog() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) { s_lines << text; }
    static QStringList s_lines;
    QtMessageHandler m_previous;
};
QStringList MessageLog::s_lines;

// The window the dialog is opened over, as the main window opens it.
struct Host {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    explicit Host(QSize size = QSize(400, 848))
    {
        window->resize(size);
        window->show();
    }

    QPointer<Device_Search> open(Device_Search::Timing timing = Device_Search::Timing())
    {
        auto* dialog = new Device_Search(window.get(), timing);
        dialog->setStyleSheet("background-color: rgba(0, 0, 0, 40%);");
        dialog->setGeometry(window->rect());
        dialog->show();
        return dialog;
    }
};

struct Row {
    QString text;
    QString status;
};

QList<Row> Rows(const Device_Search* dialog)
{
    QList<Row> rows;
    const auto* list = dialog->findChild<QListWidget*>("listdevice");
    for (int i = 0; i < list->count(); ++i) {
        const QList<QLabel*> labels = list->itemWidget(list->item(i))->findChildren<QLabel*>();
        rows << Row{labels.value(0)->text(), labels.value(1)->text()};
    }
    return rows;
}

bool LoadingShows(const QWidget* dialog)
{
    for (const LoadingDialog* loading : dialog->findChildren<LoadingDialog*>()) {
        if (loading->isVisible())
            return true;
    }
    return false;
}

// The station's request count once every datagram sent to it so far is in its log. The station
// takes its socket's datagrams in order, so once it logged a probe sent now, a search that was
// still on its way (sent before the search thread ended, not yet taken) is counted too. The
// probe itself is logged as a request the station does not take; it is part of the count.
size_t SettledRequestCount(const KzStation& station)
{
    kzplatform::Result<kzplatform::Socket> probe = kzplatform::Socket::Udp();
    if (!probe.Ok() || probe.value.Bind(NamespaceAddress(), 0) != 0)
        return 0;
    const kzplatform::Result<kzplatform::Endpoint> local = probe.value.LocalEndpoint();
    const char bytes[] = "probe";
    if (!local.Ok() || !probe.value.SendTo(bytes, sizeof bytes - 1, NamespaceAddress(), kSearchPort).Ok())
        return 0;
    const auto logged = [&station, &local]() {
        const std::vector<KzStationRequest> log = station.Requests();
        return std::any_of(log.begin(), log.end(),
                           [&local](const KzStationRequest& r) { return r.peerPort == local.value.port; });
    };
    if (!QTest::qWaitFor(logged, 10000))
        return 0;
    return station.RequestCount();
}

int Page(const Device_Search* dialog)
{
    return dialog->findChild<QStackedWidget*>("stackedWidget")->currentIndex();
}

QPushButton* Button(const Device_Search* dialog, const char* name)
{
    return dialog->findChild<QPushButton*>(name);
}

void SaveShot(QWidget* widget, const QString& name)
{
    const QByteArray dir = qgetenv("KZ_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        widget->grab().save(QString::fromLocal8Bit(dir) + "/" + name);
}

} // namespace

Q_DECLARE_METATYPE(StationSetups)

class TestDeviceSearch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void findsStationsAndConnectsTheLast_data();
    void findsStationsAndConnectsTheLast();
    void nothingFound_data();
    void nothingFound();
    void programsTimesGiveUpAfterTenPolls();
    void everyEndStopsTheSearch_data();
    void everyEndStopsTheSearch();
    void lateResultAfterGivingUpConnectsNothing();
    void cardSizeFollowsTheOpener_data();
    void cardSizeFollowsTheOpener();
};

void TestDeviceSearch::initTestCase()
{
    if (!kztest::InPrivateNetns())
        QSKIP("the search broadcasts: run only inside a private network namespace (scripts/netns-run.sh)");
    KzPageTest::init();
    // The rows are measured in the font the program has on an X11 desktop (Qt's generic theme
    // gives 9 pt), not in the offscreen platform's 12-point default.
    QFont font = QApplication::font();
    font.setPointSize(9);
    QApplication::setFont(font);
}

void TestDeviceSearch::cleanup()
{
    ClearConnectedSensor();
}

void TestDeviceSearch::findsStationsAndConnectsTheLast_data()
{
    QTest::addColumn<StationSetups>("setups");
    QTest::newRow("one station") << StationSetups{{"KZSIM00000000001", 0x5262}};
    QTest::newRow("two stations") << StationSetups{{"KZSIM00000000001", 0x5262}, {"KZSIM00000000002", 0x5062}};
    QTest::newRow("longest model name, 16-character barcode") << StationSetups{{"ABCDEFGH12345678", 0x5162}};
}

void TestDeviceSearch::findsStationsAndConnectsTheLast()
{
    QFETCH(StationSetups, setups);
    std::vector<std::unique_ptr<KzStation>> stations;
    for (const StationSetup& setup : setups)
        stations.push_back(StartStation(setup));

    // Every station must answer within the one pass the dialog shows.
    Host host;
    const QPointer<Device_Search> dialog = host.open(WideSearch());
    QSignalSpy closed(dialog.data(), &Device_Search::setSearchclose);
    QVERIFY(LoadingShows(dialog));
    QVERIFY(!Button(dialog, "ptb_refresh")->isEnabled());
    QVERIFY(!Button(dialog, "ptb_add")->isEnabled());

    QTRY_COMPARE_WITH_TIMEOUT(dialog->findChild<QListWidget*>("listdevice")->count(), int(setups.size()), 10000);

    // One row per station, all connected; the sensor of the last row is the connected one.
    const QList<Row> rows = Rows(dialog);
    QStringList texts;
    for (const Row& row : rows) {
        texts << row.text;
        QCOMPARE(row.status, QString("connected"));
    }
    QStringList expected;
    for (const StationSetup& setup : setups)
        expected << ModelNameFromCode(setup.controllerType) + " " + QString::fromStdString(setup.barcode) + " ";
    std::sort(texts.begin(), texts.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(texts, expected);
    // Each row shows its text and its status whole at the dialog's normal size: the blank
    // between them gives way first.
    QApplication::processEvents();
    const auto* list = dialog->findChild<QListWidget*>("listdevice");
    for (int i = 0; i < list->count(); ++i) {
        for (const QLabel* label : list->itemWidget(list->item(i))->findChildren<QLabel*>()) {
            QVERIFY2(label->width() >= label->sizeHint().width(),
                     qPrintable(QString("\"%1\" is %2 px wide and needs %3 px")
                                    .arg(label->text())
                                    .arg(label->width())
                                    .arg(label->sizeHint().width())));
        }
    }

    QVERIFY(m_kzSensor != nullptr);
    const QString barcode = QString::fromStdWString(m_kzSensor->m_baseProperty->barcode);
    QVERIFY2(rows.last().text.endsWith(" " + barcode + " "), qPrintable(rows.last().text));
    const KzStation* connected = nullptr;
    for (const auto& station : stations) {
        if (QString::fromStdString(station->State().barcode) == barcode)
            connected = station.get();
    }
    QVERIFY(connected != nullptr);
    QCOMPARE(QString::fromStdWString(m_kzSensor->m_apProperty->apip), QString::fromStdString(NamespaceAddress()));
    QCOMPARE(m_kzSensor->m_baseProperty->port, int(connected->TcpPort()));
    QCOMPARE(m_kzSensor->m_baseProperty->controllertype, int(connected->State().controllerType));
    QCOMPARE(m_kzSensor->m_baseProperty->sendmode, 0);
    QCOMPARE(m_kzSensor->m_baseProperty->networkadapter, 2);
    QVERIFY(m_kzSensor->m_baseProperty->pid.empty());

    QCOMPARE(Page(dialog), 0);
    QVERIFY(!LoadingShows(dialog));
    QVERIFY(Button(dialog, "ptb_add")->isEnabled());
    QVERIFY(Button(dialog, "ptb_refresh")->isEnabled());
    if (setups.size() == 1)
        SaveShot(host.window.get(), "searchpage_search_found.png");

    // The sensor reaches its station.
    std::vector<uint16_t> types;
    std::vector<int> values;
    int address = 1;
    QCOMPARE(m_kzSensor->ReadSensorData(types, values, &address), KzResult::Ok);
    QCOMPARE(types, (std::vector<uint16_t>{2, 5}));

    // Add closes the dialog and keeps the sensor; the dialog's end is announced once.
    KzSensor* sensor = m_kzSensor;
    QTest::mouseClick(Button(dialog, "ptb_add"), Qt::LeftButton);
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(closed.count(), 1);
    QCOMPARE(m_kzSensor, sensor);
}

void TestDeviceSearch::nothingFound_data()
{
    QTest::addColumn<StationSetups>("setups");
    QTest::newRow("nobody answers") << StationSetups{};
    QTest::newRow("only another model answers") << StationSetups{{"KZSIM00000000009", 0x1234}};
}

void TestDeviceSearch::nothingFound()
{
    QFETCH(StationSetups, setups);
    std::vector<std::unique_ptr<KzStation>> stations;
    for (const StationSetup& setup : setups)
        stations.push_back(StartStation(setup));

    const Device_Search::Timing timing{100ms, 3};
    Host host;
    QElapsedTimer elapsed;
    elapsed.start();
    const QPointer<Device_Search> dialog = host.open(timing);
    // The page after each poll: connected after the dialog's own slot, so it sees each poll's
    // outcome. No poll has come yet (none can before the event loop runs).
    QList<int> pagesAfterPolls;
    auto* pollTimer = dialog->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(pollTimer != nullptr);
    connect(pollTimer, &QTimer::timeout, dialog.data(),
            [&pagesAfterPolls, &dialog]() { pagesAfterPolls << Page(dialog); });

    for (int round = 0; round < 2; ++round) {
        QCOMPARE(Page(dialog), 0);
        QVERIFY(LoadingShows(dialog));
        QVERIFY(!Button(dialog, "ptb_refresh")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(Page(dialog), 1, 3000);
        // The dialog gives up on the third poll of the search, after Refresh too (the count
        // starts again).
        QCOMPARE(pagesAfterPolls.mid(0, 3), (QList<int>{0, 0, 1}));
        // Three polls 100 ms apart after the start, each of which the coarse poll timer may fire
        // up to 5 % (and a millisecond) early: the give-up comes after 270 ms. (After Refresh no
        // time is checked: the running timer keeps its phase, so a poll that a busy machine
        // delayed until after the click is followed by the next one early.)
        if (round == 0)
            QVERIFY2(elapsed.elapsed() >= 270, qPrintable(QString::number(elapsed.elapsed())));

        QVERIFY(!LoadingShows(dialog));
        QVERIFY(Button(dialog, "ptb_refresh")->isEnabled());
        QVERIFY(!Button(dialog, "ptb_add")->isEnabled());
        QCOMPARE(dialog->findChild<QListWidget*>("listdevice")->count(), 0);
        QVERIFY(m_kzSensor == nullptr);
        if (round == 0 && setups.empty())
            SaveShot(host.window.get(), "searchpage_search_nothing.png");

        // Refresh searches again from the start. The polls go on after giving up and count
        // towards the next give-up: one more comes first, so that Refresh finds a count under way.
        if (round == 0) {
            QTRY_VERIFY(pagesAfterPolls.size() >= 4);
            pagesAfterPolls.clear();
            QTest::mouseClick(Button(dialog, "ptb_refresh"), Qt::LeftButton);
        }
    }
    // OK closes; no sensor was connected.
    QTest::mouseClick(Button(dialog, "ptb_ok"), Qt::LeftButton);
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(m_kzSensor == nullptr);
}

// The dialog with the program's own times, while a station of another model answers every pass
// (so the search goes on, and each pass shows in the station's log). It polls once a second and
// gives up on the tenth poll. The poll timer is a coarse one, which may fire each poll up to 5 %
// (and a millisecond of rounding) early, so the tenth poll comes no sooner than 9.4 s; three
// seconds of slack above the 10 s still tell apart a poll interval or a count three times too
// large (30 s). Each search pass lasts at least the program's window of
// 100 ms, so there are at most the search's time over 100 ms passes, plus the first; a busy
// machine may stretch a pass to 200 ms, and a window three times too long makes fewer passes
// than that.
void TestDeviceSearch::programsTimesGiveUpAfterTenPolls()
{
    const auto station = StartStation({"KZSIM00000000009", 0x1234});
    Host host;
    QElapsedTimer elapsed;
    elapsed.start();
    const QPointer<Device_Search> dialog = host.open();
    // The time and the page after each poll (connected after the dialog's own slot).
    QList<qint64> pollMs;
    QList<int> pagesAfterPolls;
    auto* pollTimer = dialog->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(pollTimer != nullptr);
    connect(pollTimer, &QTimer::timeout, dialog.data(), [&]() {
        pollMs << elapsed.elapsed();
        pagesAfterPolls << Page(dialog);
    });

    QTRY_COMPARE_WITH_TIMEOUT(Page(dialog), 1, 40000);
    QCOMPARE(pagesAfterPolls, (QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    const qint64 gaveUpMs = pollMs.last();
    QVERIFY2(gaveUpMs >= 9400, qPrintable(QString("gave up after %1 ms").arg(gaveUpMs)));
    QVERIFY2(gaveUpMs < 10000 + 3000, qPrintable(QString("gave up after %1 ms").arg(gaveUpMs)));

    // The search ended at the give-up; the count holds every pass and the probe.
    const size_t passes = SettledRequestCount(*station) - 1;
    const QString passText = QString("%1 passes in %2 ms").arg(passes).arg(gaveUpMs);
    QVERIFY2(passes <= size_t(gaveUpMs / 100 + 1), qPrintable(passText));
    QVERIFY2(passes >= size_t(gaveUpMs / 200), qPrintable(passText));
    QCOMPARE(dialog->findChild<QListWidget*>("listdevice")->count(), 0);
    QVERIFY(m_kzSensor == nullptr);
    delete dialog.data();
}

void TestDeviceSearch::everyEndStopsTheSearch_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("sensorKept");
    QTest::newRow("Cancel") << "Cancel" << false;
    QTest::newRow("close") << "close" << true;
    QTest::newRow("opener deleted") << "opener deleted" << true;
}

void TestDeviceSearch::everyEndStopsTheSearch()
{
    QFETCH(QString, end);
    QFETCH(bool, sensorKept);

    // A station of another model keeps the search going (it answers, nothing is accepted); a
    // sensor is connected already.
    const auto station = StartStation({"KZSIM00000000009", 0x1234});
    auto* sensor = new KzSensor;
    ReplaceConnectedSensor(sensor);

    Host host;
    const QPointer<Device_Search> dialog = host.open(Device_Search::Timing{100ms, 100});
    QSignalSpy closed(dialog.data(), &Device_Search::setSearchclose);
    QVERIFY(station->WaitForRequests(2, 3s));

    if (end == "Cancel")
        QTest::mouseClick(Button(dialog, "ptb_cancel"), Qt::LeftButton);
    else if (end == "close")
        dialog->close();
    else
        host.window.reset();

    // The search ended with the dialog: the station hears no further search (a search that
    // went on would send about three in the 300 ms, fewer on a busy machine).
    const size_t heard = SettledRequestCount(*station);
    QVERIFY(heard > 0);
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(closed.count(), 1);
    QTest::qWait(300);
    QCOMPARE(station->RequestCount(), heard);
    QCOMPARE(m_kzSensor == sensor, sensorKept);
    QCOMPARE(m_kzSensor == nullptr, !sensorKept);
}

void TestDeviceSearch::lateResultAfterGivingUpConnectsNothing()
{
    // A station answers just as the dialog gives up: its result is already on its way when the
    // search stops, and arrives after "No devices found". The dialog gives up while the first
    // pass collects; the pass's window of a second holds the station's answer even when a busy
    // machine lets the station answer most of a second late.
    const auto station = StartStation({"KZSIM00000000001", 0x5262});
    MessageLog log;
    Host host;
    const QPointer<Device_Search> dialog = host.open(WideSearch(Device_Search::Timing{60s, 1}));
    QVERIFY(station->WaitForRequests(1, 3s));
    dialog->slotTimeout(); // the giving-up poll, before the result is handled
    QCOMPARE(Page(dialog), 1);

    QTest::qWait(300);
    QVERIFY(m_kzSensor == nullptr);
    QCOMPARE(Page(dialog), 1);
    QCOMPARE(dialog->findChild<QListWidget*>("listdevice")->count(), 0);
    QVERIFY(!Button(dialog, "ptb_add")->isEnabled());
    // The result did arrive, and was dropped.
    QVERIFY(log.lines().contains("late search result ignored"));
    delete dialog.data();
}

void TestDeviceSearch::cardSizeFollowsTheOpener_data()
{
    QTest::addColumn<QSize>("opener");
    QTest::addColumn<QSize>("minimum");
    QTest::newRow("400 x 848") << QSize(400, 848) << QSize(360, 424);
    QTest::newRow("400 x 700") << QSize(400, 700) << QSize(360, 350);
}

void TestDeviceSearch::cardSizeFollowsTheOpener()
{
    QFETCH(QSize, opener);
    QFETCH(QSize, minimum);
    Host host(opener);
    const QPointer<Device_Search> dialog = host.open();
    const auto* card = dialog->findChild<QWidget*>("widget_2");
    QCOMPARE(card->minimumSize(), minimum);
    QCOMPARE(card->maximumSize(), QSize(430, 400));
    delete dialog.data();
}

QTEST_MAIN(TestDeviceSearch)
#include "test_device_search.moc"
