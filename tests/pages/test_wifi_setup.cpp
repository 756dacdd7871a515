// The access point page against the simulated station. The page sends the sensor's access-point
// record by UDP broadcast (group 243, code 2, device port 5009, local port 9999), so this test runs
// only inside the private network namespace that scripts/netns-run.sh makes; elsewhere it skips.
// The station keeps the 117-byte record it receives: the name zero-terminated in bytes 1-32, the
// password in bytes 34-96, the opening duration little-endian in bytes 113-116.

#include "KzPageTest.h"

#include "KzNetns.h"
#include "KzSensor.h"
#include "KzStation.h"
#include "device_wifi_setup.h"
#include "globals.h"
#include "toast.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// The only socket the station opens, because initTestCase turns TCP off. The page's record
// therefore reaches the station only as a datagram on this port.
constexpr uint16_t kRecordPort = 5009;
// deviceFailure aims its fault at this group and code and looks for them in the request log. If
// they differ from what the page sends, the fault never fires and the request is never found.
constexpr uint8_t kGroupWifi = 0xF3;
constexpr uint8_t kCodeSetConfig = 2;

// The eye button's whole style sheet in each state. The comparisons are of the full string, so any
// change to the icon path or border in the page breaks them.
const QString kEyeHidden = QStringLiteral("image: url(:/img/drawable-xhdpi/hide.png);border:0px;");
const QString kEyeShown = QStringLiteral("image: url(:/img/drawable-xhdpi/show.png);border:0px;");

// Looks up a descendant by object name. Callers use the result without a check, so every name used
// here must match an object name in the page.
template <typename T = QWidget>
T* Child(const QObject* root, const char* name)
{
    return root->findChild<T*>(QString::fromLatin1(name));
}

// Gives `count` bytes from `from` as lowercase hex. If the record is too short, it returns a text
// naming the record's size instead, so the comparison fails with a readable message. Example: a
// 117-byte record with from 113 and count 4 reads bytes 113 to 116 exactly.
QString Hex(const std::vector<uint8_t>& bytes, size_t from, size_t count)
{
    if (from + count > bytes.size())
        return QStringLiteral("(record of %1 bytes)").arg(bytes.size());
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data() + from), static_cast<int>(count)).toHex());
}

// `text` as UTF-8 in a zero-filled field of `size` bytes, in hex.
QString FieldHex(const QString& text, int size)
{
    // Example: "KZ-WIFI" is 7 bytes; with size 32 it gets 25 zero bytes and gives 64 hex digits.
    // Callers pass only texts that fit the size.
    QByteArray field = text.toUtf8();
    field.append(QByteArray(size - field.size(), '\0'));
    return QString::fromLatin1(field.toHex());
}

// Writes an image only when KZ_SCREENSHOT_DIR is set. The file names are fixed, so each run
// overwrites the last images.
void SaveShot(QWidget* widget, const QString& name)
{
    const QByteArray dir = qgetenv("KZ_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        widget->grab().save(QString::fromLocal8Bit(dir) + "/" + name);
}

} // namespace

// One station serves the whole run. init gives each test function a fresh sensor and host window,
// and cleanup removes both.
class TestWifiSetup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void freshPageAndEye();
    void refused_data();
    void refused();
    void written_data();
    void written();
    void deviceFailure_data();
    void deviceFailure();
    void withoutSensor();

private:
    Device_Wifi_setup* openPage();
    void fill(Device_Wifi_setup* page, const QString& name, const QString& password, int duration);

    // Started once in initTestCase. init clears its faults, record and log, so no test function
    // sees requests or faults from an earlier one.
    std::unique_ptr<KzStation> m_station;
    std::unique_ptr<QWidget> m_host;
};

void TestWifiSetup::initTestCase()
{
    // QSKIP in initTestCase skips every test function. This matters because all of them use
    // m_station, which exists only after this point.
    if (!kztest::InPrivateNetns())
        QSKIP("the access point page broadcasts: run only inside a private network namespace (scripts/netns-run.sh)");
    KzPageTest::init();
    KzStationConfig config;
    // The barcode must equal the sensor's in init. Process logs a protocol-6 request carrying
    // another barcode as a problem and does not answer it.
    config.tcp = false;
    config.udpPorts = {kRecordPort};
    config.state.barcode = "KZSIM00000000077";
    m_station = std::make_unique<KzStation>(config);
    m_station->Start();
}

void TestWifiSetup::init()
{
    // Zeroing the 117-byte record lets deviceFailure show that a refused write left it untouched.
    m_station->ClearFaults();
    m_station->ModifyState([](KzStationState& state) { state.wifiConfig = std::vector<uint8_t>(117, 0); });
    m_station->ClearRequests();

    // A sensor as the search makes one; the access-point record holds earlier values.
    auto* sensor = new KzSensor();
    // Must match config.state.barcode above, or the station treats the page's request as addressed
    // elsewhere.
    sensor->m_baseProperty->barcode = L"KZSIM00000000077";
    sensor->m_baseProperty->controllertype = 0x5262;
    // Time-outs of one second: every write first collects the controller query's answers for a
    // window of a second, a silent station then costs the command's second as well, and an answer
    // that a busy machine delays by some hundred milliseconds still counts.
    sensor->m_testTiming.commandTimeout = 1;
    sensor->m_testTiming.queryTimeout = 1;
    // Earlier values that differ from every typed value. refused checks that they survive, and
    // written and deviceFailure check that they are replaced.
    sensor->m_apProperty->apssid = L"old name";
    sensor->m_apProperty->appassword = L"old password";
    sensor->m_apProperty->duration = 5;
    ReplaceConnectedSensor(sensor);

    m_host = std::make_unique<QWidget>();
    // The 400 by 848 size that the start-up gives a window on a tall screen.
    m_host->resize(400, 848);
    m_host->show();
    // Clicks, key input and grabs need a window that is already on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

void TestWifiSetup::cleanup()
{
    // Deleting the host also deletes the page opened on it, so each test function starts without
    // the previous page.
    m_host.reset();
    ClearConnectedSensor();
}

Device_Wifi_setup* TestWifiSetup::openPage()
{
    // The page is parented to the host and is never deleted here; cleanup frees it together with
    // the host.
    auto* page = new Device_Wifi_setup(m_host.get());
    page->setGeometry(m_host->rect());
    page->show();
    return page;
}

void TestWifiSetup::fill(Device_Wifi_setup* page, const QString& name, const QString& password, int duration)
{
    Child<QLineEdit>(page, "lineEdit_wifiname")->setText(name);
    Child<QLineEdit>(page, "lineEdit_pass")->setText(password);
    // Any duration other than 30 selects index 0, "15min". Example: 15 gives index 0 and 30 gives
    // index 1.
    Child<QComboBox>(page, "comboBox")->setCurrentIndex(duration == 30 ? 1 : 0);
}

void TestWifiSetup::freshPageAndEye()
{
    Device_Wifi_setup* page = openPage();
    auto* name = Child<QLineEdit>(page, "lineEdit_wifiname");
    auto* password = Child<QLineEdit>(page, "lineEdit_pass");
    auto* eye = Child<QPushButton>(page, "ptb_wifipass");
    auto* combo = Child<QComboBox>(page, "comboBox");
    // The sensor's record holds "old name", yet the field shows its own default, so a fresh page
    // does not load the stored name.
    QCOMPARE(name->text(), QStringLiteral("KZ-WIFI"));
    QVERIFY(password->text().isEmpty());
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QCOMPARE(password->placeholderText(), QStringLiteral("Please enter the password"));
    QCOMPARE(eye->styleSheet(), kEyeHidden);
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->currentText(), QStringLiteral("15min"));
    QCOMPARE(combo->itemText(1), QStringLiteral("30min"));
    SaveShot(page, "wifi_setup.png");

    // At most 16 characters.
    QTest::keyClicks(password, "abcdefghijklmnopq");
    QCOMPARE(password->text(), QStringLiteral("abcdefghijklmnop"));

    QTest::mouseClick(eye, Qt::LeftButton);
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    QCOMPARE(eye->styleSheet(), kEyeShown);
    SaveShot(page, "wifi_setup_shown.png");
    QTest::mouseClick(eye, Qt::LeftButton);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QCOMPARE(eye->styleSheet(), kEyeHidden);
    // Typing and toggling the eye send nothing to the station.
    QCOMPARE(m_station->RequestCount(), size_t{0});
}

void TestWifiSetup::refused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("toasts"); // oldest first

    const QString shortPassword = "WiFi password at least 8 digits";
    const QString emptyName = "WiFi name cannot be empty";
    const QString longName = "WiFi name too long";
    QTest::newRow("7-character password") << "KZ-WIFI" << "1234567" << QStringList{shortPassword};
    QTest::newRow("name of blanks") << "   " << "12345678" << QStringList{emptyName};
    // Both checks fail here, and the password toast comes before the name toast.
    QTest::newRow("both empty") << "" << "" << QStringList{shortPassword, emptyName};
    // The name's field holds 31 bytes of text and its terminator.
    QTest::newRow("name of 32 bytes") << QString(32, 'n') << "12345678" << QStringList{longName};
    // Each of these characters is 3 bytes in UTF-8, so 11 of them take 33 bytes, over the 31
    // allowed. The row above fails at 32 single-byte characters.
    QTest::newRow("11 Chinese characters (33 bytes)") << QString::fromUtf8("传感器传感器传感器传感") << "12345678"
                                                       << QStringList{longName};
}

// Nothing is written into the record and nothing is sent.
void TestWifiSetup::refused()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QStringList, toasts);

    Device_Wifi_setup* page = openPage();
    // A 30-minute choice would change the stored duration of 5, so the check on duration below
    // shows that nothing was written.
    fill(page, name, password, 30);
    QTest::mouseClick(Child(page, "ptb_ok"), Qt::LeftButton);
    // First waits for a toast to appear, then collects every live toast so that a second one is
    // not missed.
    QVERIFY(!KzPageTest::waitForToast(m_host.get()).isEmpty());
    QStringList shown;
    for (const Toast* toast : KzPageTest::liveToasts(m_host.get()))
        shown << KzPageTest::toastText(toast);
    QCOMPARE(shown, toasts);
    if (toasts.size() == 2)
        SaveShot(m_host.get(), "wifi_setup_refused.png");

    QVERIFY(m_kzSensor->m_apProperty->apssid == L"old name");
    QVERIFY(m_kzSensor->m_apProperty->appassword == L"old password");
    QCOMPARE(m_kzSensor->m_apProperty->duration, 5);
    QCOMPARE(m_station->RequestCount(), size_t{0});
}

void TestWifiSetup::written_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("duration");

    QTest::newRow("8 characters, 15min") << "KZ-WIFI" << "12345678" << 15;
    QTest::newRow("16 characters, 30min") << "Station 7" << "abcdefghijklmnop" << 30;
    QTest::newRow("blanks kept") << "  KZ net " << "pass word" << 15;
    // Exactly 31 bytes, the longest name the field takes, and one byte below the refused 32-byte
    // row.
    QTest::newRow("name of 31 bytes") << QString(31, 'n') << "12345678" << 30;
    // The password is 8 characters but 24 bytes. It passes the eight-character minimum and still
    // fits the 63-byte password field.
    QTest::newRow("Chinese name and password") << QString::fromUtf8("传感器站") << QString::fromUtf8("密码密码密码密码") << 15;
}

void TestWifiSetup::written()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, duration);

    Device_Wifi_setup* page = openPage();
    fill(page, name, password, duration);
    QTest::mouseClick(Child(page, "ptb_ok"), Qt::LeftButton);
    QCOMPARE(KzPageTest::waitForToast(m_host.get()), QStringLiteral("Device set wifi ok"));

    // After a success, the sensor's in-memory record holds exactly what was typed.
    const KzAPProperty& ap = *m_kzSensor->m_apProperty;
    QCOMPARE(QString::fromStdWString(ap.apssid), name);
    QCOMPARE(QString::fromStdWString(ap.appassword), password);
    QCOMPARE(ap.duration, duration);

    const std::vector<uint8_t> record = m_station->State().wifiConfig;
    QCOMPARE(Hex(record, 1, 32), FieldHex(name, 32));
    QCOMPARE(Hex(record, 34, 63), FieldHex(password, 63));
    // Duration 30 gives "1e000000" and 15 gives "0f000000". A single byte is enough because both
    // durations are below 256.
    QCOMPARE(Hex(record, 113, 4), QString::fromLatin1(QByteArray(1, char(duration)).toHex() + "000000"));
    // The page stays open and keeps its fields.
    QVERIFY(page->isVisible());
    QCOMPARE(Child<QLineEdit>(page, "lineEdit_wifiname")->text(), name);
}

void TestWifiSetup::deviceFailure_data()
{
    QTest::addColumn<bool>("silent"); // false: the station refuses the record
    QTest::newRow("refused") << false;
    QTest::newRow("no answer") << true;
}

// The record keeps what was typed; the station's record is unchanged.
void TestWifiSetup::deviceFailure()
{
    QFETCH(bool, silent);
    // A refusing fault makes Answer return before any handler runs. A silencing fault lets the
    // handler run and only holds back the reply, so the page waits out its one-second command
    // time-out.
    m_station->AddFault((silent ? KzStationFault::Silence() : KzStationFault::Refuse(1)).On(kGroupWifi, kCodeSetConfig));
    Device_Wifi_setup* page = openPage();
    fill(page, "KZ-NEW", "12345678", 30);
    QTest::mouseClick(Child(page, "ptb_ok"), Qt::LeftButton);
    QCOMPARE(KzPageTest::waitForToast(m_host.get()), QStringLiteral("Device set wifi error"));
    QCOMPARE(KzPageTest::liveToasts(m_host.get()).size(), 1);
    QVERIFY(m_kzSensor->m_apProperty->apssid == L"KZ-NEW");
    QVERIFY(m_kzSensor->m_apProperty->appassword == L"12345678");
    QCOMPARE(m_kzSensor->m_apProperty->duration, 30);
    // Checked only for a refusal. Under silence the handler has already written the record, though
    // no answer went back.
    if (!silent)
        QVERIFY(m_station->State().wifiConfig == std::vector<uint8_t>(117, 0));
    bool sent = false;
    // In both cases the station still received and logged the page's write.
    for (const KzStationRequest& request : m_station->Requests())
        sent = sent || (request.group == kGroupWifi && request.code == kCodeSetConfig);
    QVERIFY(sent);
}

void TestWifiSetup::withoutSensor()
{
    ClearConnectedSensor();
    Device_Wifi_setup* page = openPage();
    // With no sensor, neither an empty nor a valid password produces a toast within 50 ms, and
    // nothing reaches the station.
    for (const QString& password : {QString(), QStringLiteral("12345678")}) {
        Child<QLineEdit>(page, "lineEdit_pass")->setText(password);
        QTest::mouseClick(Child(page, "ptb_ok"), Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(KzPageTest::latestToast(m_host.get()) == nullptr);
    }
    QCOMPARE(m_station->RequestCount(), size_t{0});
}

QTEST_MAIN(TestWifiSetup)
#include "test_wifi_setup.moc"
