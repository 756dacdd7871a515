// The firmware upgrade popup against the simulated station on 127.0.0.1: the sensor's firmware
// shown on opening, .REL files (written by the test, with the model code, version and modify
// time at their offsets) judged against it, the file sent as device file "F001" on the transfer
// thread with its progress, and the faults it must not have: a file other than the one checked
// and shown never goes out, a short or binary header is refused, the busy overlay takes the
// input, and the sensor outlives a disconnect while the transfer works on it.

#include "KzPageTest.h"
#include "KzStationSensor.h"

#include "KzSensor.h"
#include "KzStation.h"
#include "device_firmupdate.h"
#include "globals.h"
#include "loadingdialog.h"
#include "modalchildguard.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kControllerType = 0x5262;
const QByteArray kDeviceVersion = "V1.00.A1";
const QByteArray kDeviceTime = "2023-01-02 03:04:05";
// How late the station answers each file-transfer request in the slow transfer.
constexpr int kFileReplyDelayMs = 600;

// A .REL file: 8 filler bytes, the model code (little-endian), the version (8 bytes) and the
// modify time (19 bytes), both zero-padded, then `imageSize` image bytes.
QByteArray RelFile(uint16_t modelCode, const QByteArray& version, const QByteArray& time, int imageSize = 2000)
{
    QByteArray bytes(8, '\x11');
    bytes.append(static_cast<char>(modelCode & 0xFF));
    bytes.append(static_cast<char>(modelCode >> 8));
    bytes.append(version.left(8).leftJustified(8, '\0'));
    bytes.append(time.left(19).leftJustified(19, '\0'));
    for (int i = 0; i < imageSize; ++i)
        bytes.append(static_cast<char>(i * 7));
    return bytes;
}

// A sensor that reports its own deletion.
class TrackedSensor : public KzSensor {
public:
    explicit TrackedSensor(std::atomic<bool>* deleted) : m_deleted(deleted) {}
    ~TrackedSensor() override { *m_deleted = true; }

private:
    std::atomic<bool>* m_deleted;
};

template <typename T = QWidget>
T* Child(const QObject* root, const char* name)
{
    return root->findChild<T*>(QString::fromLatin1(name));
}

} // namespace

class TestFirmwarePage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void showsSensorFirmware();
    void withoutSensor();
    void chosenFile_data();
    void chosenFile();
    void cancelledDialogChangesNothing();
    void updateSucceeds();
    void updateFailsThenRetry();
    void sendsOnlyTheCheckedFile_data();
    void sendsOnlyTheCheckedFile();
    void transferKeepsSensorAndBlocksInput();

private:
    Device_Firmupdate* openPage();
    QString writeFile(const QString& name, const QByteArray& bytes);
    void choose(Device_Firmupdate* page, const QString& path);
    std::vector<uint8_t> sentFirmware() const;
    size_t fileRequests() const;

    std::unique_ptr<KzStation> m_station;
    std::unique_ptr<QWidget> m_host; // stands for the settings menu
    QTemporaryDir m_dir;
    QString m_nextFile;
    int m_chooserCalls = 0;
};

void TestFirmwarePage::initTestCase()
{
    KzPageTest::init();
    QVERIFY(m_dir.isValid());
    KzStationConfig config;
    config.state.controllerType = kControllerType;
    m_station = std::make_unique<KzStation>(config);
    m_station->Start();
    // Firmware information (162,4): 4-byte code, 8-byte version, 19-byte modify time.
    m_station->SetHandler(0xA2, 4, [](KzStationContext&) {
        std::vector<uint8_t> data(31, 0);
        std::copy(kDeviceVersion.begin(), kDeviceVersion.end(), data.begin() + 4);
        std::copy(kDeviceTime.begin(), kDeviceTime.end(), data.begin() + 12);
        return KzStationAnswer::Reply(data);
    });
    Device_Firmupdate::setFileChooser([this](QWidget*, const QString& caption, const QString& filter) {
        ++m_chooserCalls;
        [&]() {
            QCOMPARE(caption, QStringLiteral("Open REL Files"));
            QCOMPARE(filter, QStringLiteral("REL Files(*REL *rel)"));
            // File names match case-sensitively here: both spellings of the extension pass.
            const QStringList patterns = filter.section('(', 1).chopped(1).split(' ', Qt::SkipEmptyParts);
            for (const QString& name : {QStringLiteral("FW.REL"), QStringLiteral("fw.rel")}) {
                const bool matched = std::any_of(patterns.begin(), patterns.end(), [&](const QString& pattern) {
                    return QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
                        .match(name)
                        .hasMatch();
                });
                QVERIFY2(matched, qPrintable(name));
            }
        }();
        return m_nextFile;
    });
}

void TestFirmwarePage::cleanupTestCase()
{
    Device_Firmupdate::setFileChooser(nullptr);
}

void TestFirmwarePage::init()
{
    ClearConnectedSensor();
    m_station->ClearFaults();
    m_station->ModifyState([](KzStationState& state) { state.files.clear(); });
    m_station->ClearRequests();
    m_chooserCalls = 0;
    m_nextFile.clear();
    m_host = std::make_unique<QWidget>();
    m_host->resize(400, 848);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

void TestFirmwarePage::cleanup()
{
    m_host.reset();
    ClearConnectedSensor();
}

Device_Firmupdate* TestFirmwarePage::openPage()
{
    auto* page = new Device_Firmupdate(m_host.get());
    page->setGeometry(m_host->rect());
    page->show();
    return page;
}

QString TestFirmwarePage::writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Picks `path` with the open button (the toasts of earlier steps closed first: they take the
// input while they show).
void TestFirmwarePage::choose(Device_Firmupdate* page, const QString& path)
{
    KzPageTest::closeToasts(m_host.get());
    m_nextFile = path;
    QTest::mouseClick(Child(page, "pushButton"), Qt::LeftButton);
}

std::vector<uint8_t> TestFirmwarePage::sentFirmware() const
{
    const KzStationState state = m_station->State();
    const auto it = state.files.find("F001");
    return it != state.files.end() ? it->second : std::vector<uint8_t>();
}

// File-transfer requests (group 161) the station received.
size_t TestFirmwarePage::fileRequests() const
{
    size_t count = 0;
    for (const KzStationRequest& request : m_station->Requests())
        count += request.protocol == 6 && request.group == 0xA1 ? 1 : 0;
    return count;
}

void TestFirmwarePage::showsSensorFirmware()
{
    ReplaceConnectedSensor(KzPageTest::NewStationSensor(*m_station));
    Device_Firmupdate* page = openPage();
    QCOMPARE(KzPageTest::waitForToast(m_host.get()), QStringLiteral("Device check firmware ok"));
    QCOMPARE(Child<QLabel>(page, "label_tip")->text(),
             QStringLiteral("The current firmware version is VV1.00.A1\nModify time is 2023-01-02 03:04:05"));
    QVERIFY(Child(page, "ptb_ok")->isVisibleTo(page));
    QVERIFY(!Child(page, "ptb_cancel")->isVisibleTo(page));
    QVERIFY(!Child(page, "progressBar")->isVisibleTo(page));
    QVERIFY(!Child(page, "label_progress")->isVisibleTo(page));
    QVERIFY(Child(page, "pushButton")->isVisibleTo(page));

    // State 0: Ok closes.
    KzPageTest::closeToasts(m_host.get());
    QPointer<QWidget> watch = page;
    QTest::mouseClick(Child(page, "ptb_ok"), Qt::LeftButton);
    QTRY_VERIFY(watch == nullptr);
}

void TestFirmwarePage::withoutSensor()
{
    Device_Firmupdate* page = openPage();
    QCOMPARE(KzPageTest::waitForToast(m_host.get()), QStringLiteral("Device check firmware error"));
    QCOMPARE(Child<QLabel>(page, "label_tip")->text(), QStringLiteral("The current firmware version is V\nModify time is "));
    QCOMPARE(m_station->RequestCount(), size_t{0});
}

void TestFirmwarePage::chosenFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("toast");  // empty: none
    QTest::addColumn<QString>("tip");    // label_tip afterwards
    QTest::addColumn<bool>("cancel");    // ptb_cancel shown

    const QString current = "The current firmware version is VV1.00.A1\nModify time is 2023-01-02 03:04:05";
    QTest::newRow("same version and time") << "same.REL" << RelFile(kControllerType, kDeviceVersion, kDeviceTime)
                                           << "" << "Currently the latest version, no upgrade required" << false;
    QTest::newRow("same version, other time")
        << "retimed.REL" << RelFile(kControllerType, kDeviceVersion, "2024-01-01 00:00:00") << ""
        << "The current file firmware version is V1.00.A1\nbeing upgraded?" << true;
    QTest::newRow("other version, same line") << "newer.rel" << RelFile(kControllerType, "V1.02.A1", kDeviceTime)
                                              << "" << "The current file firmware version is V1.02.A1\nbeing upgraded?"
                                              << true;
    QTest::newRow("other line") << "line.REL" << RelFile(kControllerType, "V1.02.B1", kDeviceTime) << ""
                                << "The current file firmware version is V1.02.B1\nnot support upgrading" << false;
    QTest::newRow("other model") << "model.REL" << RelFile(0x5062, "V1.02.A1", kDeviceTime)
                                 << "Device firmware file unsupport" << current << false;
    QTest::newRow("truncated header") << "short.REL" << RelFile(kControllerType, "V1.02.A1", kDeviceTime).left(30)
                                      << "Device check firmware file error" << current << false;
    QTest::newRow("binary version") << "binary.REL" << RelFile(kControllerType, "\xff\xfe\xfd\xfc", kDeviceTime)
                                    << "Device check firmware file error" << current << false;
    QTest::newRow("wrong extension") << "update.bin" << RelFile(kControllerType, "V1.02.A1", kDeviceTime)
                                     << "Device check firmware file error" << current << false;
    QTest::newRow("empty version") << "noversion.REL" << RelFile(kControllerType, "", kDeviceTime)
                                   << "Device check firmware file error" << current << false;
}

void TestFirmwarePage::chosenFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, toast);
    QFETCH(QString, tip);
    QFETCH(bool, cancel);

    ReplaceConnectedSensor(KzPageTest::NewStationSensor(*m_station));
    Device_Firmupdate* page = openPage();
    QCOMPARE(KzPageTest::waitForToast(m_host.get()), QStringLiteral("Device check firmware ok"));
    const QString path = writeFile(name, bytes);
    QVERIFY(!path.isEmpty());
    choose(page, path);
    QCOMPARE(m_chooserCalls, 1);
    if (toast.isEmpty()) {
        QTest::qWait(20);
        QVERIFY(KzPageTest::latestToast(m_host.get()) == nullptr);
    } else {
        QCOMPARE(KzPageTest::waitForToast(m_host.get()), toast);
    }
    QCOMPARE(Child<QLabel>(page, "label_tip")->text(), tip);
    QCOMPARE(Child(page, "ptb_cancel")->isVisibleTo(page), cancel);
    QCOMPARE(Child<QPushButton>(page, "ptb_ok")->text(), QStringLiteral("Ok"));

    // Only the offered upgrade sends; in every other state Ok closes the page.
    KzPageTest::closeToasts(m_host.get());
    QPointer<QWidget> watch = page;
    if (!cancel) {
        QTest::mouseClick(Child(page, "ptb_ok"), Qt::LeftButton);
        QTRY_VERIFY(watch == nullptr);
        QCOMPARE(fileRequests(), size_t{0});
    }
}

void TestFirmwarePage::cancelledDialogChangesNothing()
{
    ReplaceConnectedSensor(KzPageTest::NewStationSensor(*m_station));
    Device_Firmupdate* page = openPage();
    const QString before = Child<QLabel>(page, "label_tip")->text();
    choose(page, QString());
    QCOMPARE(m_chooserCalls, 1);
    QCOMPARE(Child<QLabel>(page, "label_tip")->text(), before);
    QVERIFY(KzPageTest::latestToast(m_host.get()) == nullptr);
}

void TestFirmwarePage::updateSucceeds()
{
    ReplaceConnectedSensor(KzPageTest::NewStationSensor(*m_station));
    Device_Firmupdate* page = openPage();
    const QByteArray bytes = RelFile(kControllerType, "V1.02.A1", kDeviceTime, 3000); // 5 chunks of 0x300
    choose(page, writeFile("update.REL", bytes));
    QCOMPARE(Child<QLabel>(page, "label_tip")->text(), QStringLiteral("The current file firmware version is V1.02.A1\nbeing upgraded?"));
    KzPageTest::closeToasts(m_host.get());

    QTest::mouseClick(Child(page, "ptb_ok"), Qt::LeftButton);
    QCOMPARE(Child<QLabel>(page, "label_tip")->text(), QStringLiteral("The latest firmware version is V1.02.A1 \nbeing upgraded..."));
    QVERIFY(page->findChild<LoadingDialog*>() != nullptr);
    QCOMPARE(KzPageTest::waitForToast(m_host.get(), 20000), QStringLiteral("Firmware update succeeded"));

    QCOMPARE(QByteArray(reinterpret_cast<const char*>(sentFirmware().data()), static_cast<int>(sentFirmware().size())).toHex(),
             bytes.toHex());
    QCOMPARE(m_kzSensor->m_progress.load(), 100.0f);
    QCOMPARE(Child<QProgressBar>(page, "progressBar")->value(), 100);
    QCOMPARE(Child<QPushButton>(page, "ptb_ok")->text(), QStringLiteral("Complete"));
    QCOMPARE(Child<QLabel>(page, "label_tip")->text(),
             QStringLiteral("Upgrade completed \nThe current firmware version is V1.02.A1 \nPlease restart the app or reconnect to WiFi"));
    QTRY_VERIFY(page->findChild<LoadingDialog*>() == nullptr);

    // The activation of "F001" (162,3) followed the last chunk.
    const std::vector<KzStationRequest> log = m_station->Requests();
    QVERIFY(!log.empty());
    QCOMPARE(int(log.back().group), 0xA2);
    QCOMPARE(int(log.back().code), 3);

    KzPageTest::closeToasts(m_host.get());
    QPointer<QWidget> watch = page;
    QTest::mouseClick(Child(page, "ptb_ok"), Qt::LeftButton); // "Complete" closes
    QTRY_VERIFY(watch == nullptr);
}

void TestFirmwarePage::updateFailsThenRetry()
{
    ReplaceConnectedSensor(KzPageTest::NewStationSensor(*m_station));
    Device_Firmupdate* page = openPage();
    const QByteArray bytes = RelFile(kControllerType, "V1.02.A1", kDeviceTime);
    choose(page, writeFile("retry.REL", bytes));
    KzPageTest::closeToasts(m_host.get());

    m_station->AddFault(KzStationFault::Refuse(30).OnGroup(0xA1).Times(1));
    QTest::mouseClick(Child(page, "ptb_ok"), Qt::LeftButton);
    QCOMPARE(KzPageTest::waitForToast(m_host.get(), 20000), QStringLiteral("Firmware update failed"));
    QCOMPARE(Child<QPushButton>(page, "ptb_ok")->text(), QStringLiteral("Retry"));
    QVERIFY(Child(page, "ptb_cancel")->isVisibleTo(page));
    QCOMPARE(Child<QLabel>(page, "label_tip")->text(), QStringLiteral("Upgrade error \nThe current firmware version is V1.02.A1"));
    QTRY_VERIFY(page->findChild<LoadingDialog*>() == nullptr);

    KzPageTest::closeToasts(m_host.get());
    QTest::mouseClick(Child(page, "ptb_ok"), Qt::LeftButton); // "Retry", the same file
    QCOMPARE(KzPageTest::waitForToast(m_host.get(), 20000), QStringLiteral("Firmware update succeeded"));
    QCOMPARE(sentFirmware().size(), static_cast<size_t>(bytes.size()));
}

void TestFirmwarePage::sendsOnlyTheCheckedFile_data()
{
    QTest::addColumn<QString>("second");   // what happens after file A was accepted
    QTest::addColumn<QString>("toast");
    QTest::addColumn<bool>("sendsA");      // Ok then sends A (else: nothing is sent)
    QTest::newRow("a file of another model") << "model" << "Device firmware file unsupport" << true;
    QTest::newRow("a file without version") << "noversion" << "Device check firmware file error" << true;
    QTest::newRow("a cancelled dialog") << "cancel" << "" << true;
    QTest::newRow("a truncated file") << "short" << "Device check firmware file error" << false;
    QTest::newRow("A rewritten on disk") << "rewrite" << "Device check firmware file error" << false;
    QTest::newRow("A deleted") << "delete" << "Firmware file not exist" << false;
}

void TestFirmwarePage::sendsOnlyTheCheckedFile()
{
    QFETCH(QString, second);
    QFETCH(QString, toast);
    QFETCH(bool, sendsA);

    ReplaceConnectedSensor(KzPageTest::NewStationSensor(*m_station));
    Device_Firmupdate* page = openPage();
    const QByteArray a = RelFile(kControllerType, "V1.02.A1", kDeviceTime, 1000);
    const QString pathA = writeFile("a.REL", a);
    choose(page, pathA);
    const QString offered = "The current file firmware version is V1.02.A1\nbeing upgraded?";
    QCOMPARE(Child<QLabel>(page, "label_tip")->text(), offered);

    if (second == "model")
        choose(page, writeFile("b.REL", RelFile(0x5062, "V1.03.A1", kDeviceTime)));
    else if (second == "noversion")
        choose(page, writeFile("b.REL", RelFile(kControllerType, "", kDeviceTime)));
    else if (second == "cancel")
        choose(page, QString());
    else if (second == "short")
        choose(page, writeFile("b.REL", QByteArray(20, 'x')));
    else if (second == "rewrite")
        QVERIFY(!writeFile("a.REL", RelFile(kControllerType, "V1.09.A1", kDeviceTime, 1000)).isEmpty());
    else if (second == "delete")
        QVERIFY(QFile::remove(pathA));

    if (second == "rewrite" || second == "delete") {
        KzPageTest::closeToasts(m_host.get());
        QTest::mouseClick(Child(page, "ptb_ok"), Qt::LeftButton);
    }
    if (!toast.isEmpty())
        QCOMPARE(KzPageTest::waitForToast(m_host.get()), toast);
    KzPageTest::closeToasts(m_host.get());

    if (sendsA) {
        QCOMPARE(Child<QLabel>(page, "label_tip")->text(), offered);
        QTest::mouseClick(Child(page, "ptb_ok"), Qt::LeftButton);
        QCOMPARE(KzPageTest::waitForToast(m_host.get(), 20000), QStringLiteral("Firmware update succeeded"));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(sentFirmware().data()), static_cast<int>(sentFirmware().size())).toHex(),
                 a.toHex());
    } else {
        // A file that is gone keeps the offer (and its toast); one that is no longer the file
        // shown is forgotten, and the page shows the sensor's firmware again.
        QCOMPARE(Child<QLabel>(page, "label_tip")->text(),
                 second == "delete" ? offered
                                    : QStringLiteral("The current firmware version is VV1.00.A1\nModify time is 2023-01-02 03:04:05"));
        QPointer<QWidget> watch = page;
        QTest::mouseClick(Child(page, "ptb_ok"), Qt::LeftButton);
        QTest::qWait(50);
        QCOMPARE(fileRequests(), size_t{0});
        if (watch != nullptr)
            QVERIFY(watch->findChild<LoadingDialog*>() == nullptr);
    }
}

// While the transfer runs the overlay takes every input of the window, and a sensor cleared
// from m_kzSensor meanwhile stays alive until the transfer has ended.
void TestFirmwarePage::transferKeepsSensorAndBlocksInput()
{
    std::atomic<bool> deleted{false};
    ReplaceConnectedSensor(KzPageTest::NewStationSensor<TrackedSensor>(*m_station, &deleted));
    Device_Firmupdate* page = openPage();
    choose(page, writeFile("slow.REL", RelFile(kControllerType, "V1.02.A1", kDeviceTime, 3000)));
    KzPageTest::closeToasts(m_host.get());
    m_station->AddFault(KzStationFault::Delay(std::chrono::milliseconds(kFileReplyDelayMs)).OnGroup(0xA1));

    // The moments the page shows the progress (connected after the page's own slot).
    auto* progressTimer = page->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(progressTimer != nullptr);
    QElapsedTimer clock;
    QList<qint64> shownMs;
    connect(progressTimer, &QTimer::timeout, page, [&]() { shownMs << clock.elapsed(); });
    clock.start();
    QTest::mouseClick(Child(page, "ptb_ok"), Qt::LeftButton);
    auto* overlay = page->findChild<LoadingDialog*>();
    QVERIFY(overlay != nullptr && overlay->isVisible());
    QCOMPARE(overlay->geometry(), page->rect());
    QCOMPARE(ModalChildGuard::blockerFor(page), static_cast<QWidget*>(overlay));

    // A click on the open button through the window goes nowhere.
    QWidget* open = Child(page, "pushButton");
    const QPoint where = open->mapTo(m_host.get(), open->rect().center());
    QTest::mouseClick(m_host->windowHandle(), Qt::LeftButton, Qt::NoModifier, where);
    QTest::mouseClick(open, Qt::LeftButton);
    QCOMPARE(m_chooserCalls, 1);

    // The progress label follows the sensor's progress.
    QTRY_VERIFY_WITH_TIMEOUT(Child<QLabel>(page, "label_progress")->text() != "0%", 5000);
    QVERIFY(Child<QLabel>(page, "label_progress")->text().endsWith('%'));

    ClearConnectedSensor();
    QVERIFY(m_kzSensor == nullptr);
    QVERIFY(!deleted);
    QCOMPARE(KzPageTest::waitForToast(m_host.get(), 20000), QStringLiteral("Firmware update succeeded"));
    QTRY_VERIFY(deleted); // the last hold ended with the transfer
    QCOMPARE(sentFirmware().size(), size_t{37 + 3000});

    // The page shows the progress every half second while the transfer runs (its five file
    // requests keep it going for at least 5 x 600 ms). The timer is a coarse one, which may fire
    // each tick up to 5 % of its interval (and a millisecond of rounding) early, and keeps its
    // phase when a busy machine delays a tick: the fourth comes no sooner than 4 x 470 ms after
    // the click. A second of slack above 2 s tells apart an interval three times too long (6 s;
    // the transfer has ended by then), and the lower bound one a third as long.
    QStringList shown;
    for (const qint64 ms : shownMs)
        shown << QString::number(ms);
    QVERIFY2(shownMs.size() >= 4, qPrintable("shown at " + shown.join(", ") + " ms"));
    QVERIFY2(shownMs[3] >= 4 * 470, qPrintable("shown at " + shown.join(", ") + " ms"));
    QVERIFY2(shownMs[3] < 4 * 500 + 1000, qPrintable("shown at " + shown.join(", ") + " ms"));
}

QTEST_MAIN(TestFirmwarePage)
#include "test_firmware_page.moc"
