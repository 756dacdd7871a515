// The pages behind the settings menu's hidden entries, driven through their widgets against the
// simulated station on 127.0.0.1: the sensor protocol page (group 167, code 6 with the chosen
// protocol, little-endian), the correction list and popup (display flags only, nothing sent), the
// Wi-Fi submenu and the communication password page (group 162, codes 16 and 17: the station's
// password and the sensor object's key change together, or neither does). The access point page
// broadcasts and is tested in test_wifi_setup, inside a private network namespace.

#include "KzPageTest.h"
#include "KzStationSensor.h"

#include "KzSensor.h"
#include "KzStation.h"
#include "KzString.h"
#include "device_agreement.h"
#include "device_clearpass.h"
#include "device_sensor_correctlst.h"
#include "device_sensor_correctset.h"
#include "device_sensorlst.h"
#include "device_setup.h"
#include "device_wifi.h"
#include "device_wifi_pass.h"
#include "device_wifi_setup.h"
#include "globals.h"
#include "mainwindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include <memory>
#include <string>
#include <vector>

namespace {

// The exact style sheets the pages put on their mark, eye and switch buttons; tests compare whole
// strings, so changing any character of a page's style text, even the border part, changes the
// outcome of these comparisons.
const QString kSelected = QStringLiteral("image: url(:/img/select.png);border:0px;");
const QString kUnselected = QStringLiteral("image: url(:/img/unselect.png);border:0px;");
const QString kEyeHidden = QStringLiteral("image: url(:/img/drawable-xhdpi/hide.png);border:0px;");
const QString kEyeShown = QStringLiteral("image: url(:/img/drawable-xhdpi/show.png);border:0px;");
const QString kSwitchOn = QStringLiteral("image: url(:/img/drawable-xhdpi/open.png);border:0px;");
const QString kSwitchOff = QStringLiteral("image: url(:/img/drawable-xhdpi/close.png);border:0px;");

// Group and code bytes that RequestsOf matches against the station's recorded requests; the group
// values are written in hex.
constexpr uint8_t kGroupSensor = 0xA7;
constexpr uint8_t kCodeProtocol = 6;
constexpr uint8_t kGroupController = 0xA2;
constexpr uint8_t kCodeChangePassword = 16;
constexpr uint8_t kCodeDeletePassword = 17;

QString Hex(const std::vector<uint8_t>& bytes)
{
    // Renders the bytes as lowercase hex, two digits per byte in the order they were sent: {0x01,
    // 0x00} gives "0100". The size is cast to int for QByteArray's constructor.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())).toHex());
}

template <typename T = QWidget>
T* Child(const QObject* root, const char* name)
{
    // Searches the whole subtree under root for an object of type T with this name, giving null
    // when none matches; callers dereference the result directly, so every name used must exist on
    // the page.
    return root->findChild<T*>(QString::fromLatin1(name));
}

std::vector<KzStationRequest> RequestsOf(const KzStation& station, uint8_t group, uint8_t code)
{
    // Keeps, in recorded order, only requests whose protocol field is 6 and whose group and code
    // both match; an empty result means no such request reached the station.
    std::vector<KzStationRequest> found;
    for (const KzStationRequest& request : station.Requests()) {
        if (request.protocol == 6 && request.group == group && request.code == code)
            found.push_back(request);
    }
    return found;
}

template <typename Page>
Page* Open(QWidget* parent)
{
    // The page is parented to `parent`, so it is deleted with it; every call here passes m_host,
    // which cleanup resets.
    auto* page = new Page(parent);
    // Covers the parent's whole client area, the same geometry hiddenEntriesOpenPages expects of
    // pages the menu opens itself.
    page->setGeometry(parent->rect());
    page->show();
    return page;
}

// The direct child of `parent` whose class is `className`, or null.
QWidget* OpenedPage(const QWidget* parent, const QString& className)
{
    // Only direct children are searched, and the first whose runtime class name matches is
    // returned, so a page opened deeper in the tree is not found.
    for (QWidget* child : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (QString::fromLatin1(child->metaObject()->className()) == className)
            return child;
    }
    return nullptr;
}

// The rows of a card built by a list page: for each row its label's text and button, and the
// number of separators.
struct CardRows {
    QStringList labels;
    QList<QPushButton*> buttons;
    int separators = 0;
};

CardRows ReadCard(const QWidget* card)
{
    // Labels and buttons are appended in pairs, so labels.at(i) belongs to buttons.at(i).
    CardRows rows;
    // A card with no rows has no layout; the result is then empty with zero separators.
    if (card->layout() == nullptr)
        return rows;
    for (int i = 0; i < card->layout()->count(); ++i) {
        QLayoutItem* item = card->layout()->itemAt(i);
        // Each nested layout is one row, with its label at item 0 and its button at item 2 (item 1
        // is skipped); a top-level item that is a QFrame widget counts as a separator.
        if (item->layout() != nullptr) {
            rows.labels << qobject_cast<QLabel*>(item->layout()->itemAt(0)->widget())->text();
            rows.buttons << qobject_cast<QPushButton*>(item->layout()->itemAt(2)->widget());
        } else if (qobject_cast<QFrame*>(item->widget()) != nullptr) {
            ++rows.separators;
        }
    }
    return rows;
}

// Saves a picture of `widget` when KZ_SCREENSHOT_DIR names a folder.
void SaveShot(QWidget* widget, const QString& name)
{
    // An unset or empty variable makes this a no-op, so ordinary runs write no files; otherwise
    // the picture goes under `name` inside that folder.
    const QByteArray dir = qgetenv("KZ_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        widget->grab().save(QString::fromLocal8Bit(dir) + "/" + name);
}

} // namespace

// QtTest runs each private slot as a test, calling init before and cleanup after each one; a slot
// with a _data twin runs once per row added there and reads the row through QFETCH.
class TestHiddenPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuEntriesStayHidden();
    void hiddenEntriesRefuseWithoutSensor_data();
    void hiddenEntriesRefuseWithoutSensor();
    void hiddenEntriesOpenPages_data();
    void hiddenEntriesOpenPages();

    void agreementSelection();
    void agreementSent_data();
    void agreementSent();
    void agreementWithoutSensor();

    void correctionRows_data();
    void correctionRows();
    void correctionClickFlipsFlag();
    void correctionForeignButtonChangesNothing_data();
    void correctionForeignButtonChangesNothing();
    void correctionHidesCard();
    void correctionPopup();

    void wifiMenuOpensPages_data();
    void wifiMenuOpensPages();

    void passwordFreshAndEyes();
    void passwordRefused_data();
    void passwordRefused();
    void passwordChanged_data();
    void passwordChanged();
    void passwordOfWideCharacters();
    void passwordWithoutSensor();
    void passwordClearLink();

    void chineseTexts();

private:
    void connectSensor(const std::wstring& password = std::wstring());

    // The simulated station, started once in initTestCase and shared by every test; init resets
    // its state, faults and recorded requests rather than restarting it.
    std::unique_ptr<KzStation> m_station;
    std::unique_ptr<QWidget> m_host; // stands for the main window
};

void TestHiddenPages::initTestCase()
{
    // The station starts once after KzPageTest::init and keeps running for all tests.
    KzPageTest::init();
    m_station = std::make_unique<KzStation>();
    m_station->Start();
}

void TestHiddenPages::init()
{
    // Every test starts with all six display flags on, no listed sensor types, no connected
    // sensor, and a station with protocol 0, no password, no faults and no recorded requests, so
    // RequestCount() counts only what the test itself caused.
    sensorTypeEnabled = QVector<bool>(6, true);
    sensorTypeList.clear();
    ClearConnectedSensor();
    m_station->ClearFaults();
    m_station->ModifyState([](KzStationState& state) {
        state.sensorProtocol = 0;
        state.password.clear();
    });
    m_station->ClearRequests();
    // A fresh 400 by 848 host per test; waiting until it is exposed gives its children real
    // geometry before any mouse click.
    m_host = std::make_unique<QWidget>();
    m_host->resize(400, 848);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

void TestHiddenPages::cleanup()
{
    // Resetting the host deletes every page opened on it, so no page from one test survives into
    // the next.
    m_host.reset();
    ClearConnectedSensor();
    // Without this, the Chinese texts that correctionHidesCard's main window brings in would stay
    // active for later tests that compare English texts.
    QCoreApplication::removeTranslator(appTranslator); // a main window installs it
}

void TestHiddenPages::connectSensor(const std::wstring& password)
{
    // Each call replaces the connected sensor with a new sensor object bound to the simulated
    // station and keys it with `password`, empty by default.
    ReplaceConnectedSensor(KzPageTest::NewStationSensor(*m_station));
    m_kzSensor->SetPassword(password, false);
}

// ---- The menu's hidden entries ----------------------------------------------------------------

void TestHiddenPages::menuEntriesStayHidden()
{
    // Even with a sensor connected the six hidden widgets stay invisible, and the menu's "widget"
    // container measures 120 pixels high.
    connectSensor();
    Device_Setup* menu = Open<Device_Setup>(m_host.get());
    for (const char* hidden : {"pbt_agreement", "line_4", "pbt_correct", "line", "pbt_wifi", "line_3"})
        QVERIFY2(!Child(menu, hidden)->isVisible(), hidden);
    QCOMPARE(Child(menu, "widget")->height(), 120);
}

void TestHiddenPages::hiddenEntriesRefuseWithoutSensor_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("Agreement") << "pbt_agreement";
    QTest::newRow("Correction") << "pbt_correct";
    QTest::newRow("WiFi") << "pbt_wifi";
}

// The hidden buttons are pressed from code (click()), as no user can reach them.
void TestHiddenPages::hiddenEntriesRefuseWithoutSensor()
{
    QFETCH(QString, entry);
    Device_Setup* menu = Open<Device_Setup>(m_host.get());
    // click() runs the handler of a hidden button; without a sensor every entry must show the same
    // toast and create none of the three pages.
    menu->findChild<QPushButton*>(entry)->click();
    QCOMPARE(KzPageTest::waitForToast(m_host.get()), QStringLiteral("Device not connected"));
    QVERIFY(menu->findChild<Device_Agreement*>() == nullptr);
    QVERIFY(menu->findChild<Device_Sensor_correctlst*>() == nullptr);
    QVERIFY(menu->findChild<Device_Wifi*>() == nullptr);
    // The refusal comes before anything is sent.
    QCOMPARE(m_station->RequestCount(), size_t{0});
}

void TestHiddenPages::hiddenEntriesOpenPages_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("page");
    QTest::newRow("Agreement") << "pbt_agreement" << "Device_Agreement";
    QTest::newRow("Correction") << "pbt_correct" << "Device_Sensor_correctlst";
    QTest::newRow("WiFi") << "pbt_wifi" << "Device_Wifi";
}

void TestHiddenPages::hiddenEntriesOpenPages()
{
    QFETCH(QString, entry);
    QFETCH(QString, page);
    connectSensor();
    Device_Setup* menu = Open<Device_Setup>(m_host.get());
    menu->findChild<QPushButton*>(entry)->click();

    // The page is looked up among the menu's direct children, so it must be parented to the menu,
    // not to the host.
    QWidget* opened = OpenedPage(menu, page);
    QVERIFY(opened != nullptr);
    QVERIFY(opened->isVisible());
    QCOMPARE(opened->geometry(), menu->rect());
    // Closing must delete the page, which the QPointer below observes.
    QVERIFY(opened->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(opened->windowModality(), Qt::ApplicationModal);
    QCOMPARE(m_station->RequestCount(), size_t{0}); // opening sends nothing

    // Its return button closes it and shows the menu again.
    QPointer<QWidget> watch = opened;
    QTest::mouseClick(Child(opened, "pbt_return"), Qt::LeftButton);
    // Deletion after a close goes through the event loop, so QTRY_VERIFY polls until the QPointer
    // is cleared.
    QTRY_VERIFY(watch == nullptr);
    QVERIFY(menu->isVisible());
}

// ---- Sensor protocol page -----------------------------------------------------------------------

void TestHiddenPages::agreementSelection()
{
    connectSensor();
    auto* page = Open<Device_Agreement>(m_host.get());
    auto* first = Child<QPushButton>(page, "pbt_agreement_kzela");
    auto* second = Child<QPushButton>(page, "pbt_agreement_kzmx");
    // A fresh page selects the first mark without asking the station; RequestCount is still 0 at
    // the end.
    QCOMPARE(Child<QLabel>(page, "label_7")->text(), QStringLiteral("VU-DO(Ruz.E)"));
    QCOMPARE(Child<QLabel>(page, "label_4")->text(), QStringLiteral("RA-DO"));
    QCOMPARE(first->styleSheet(), kSelected);
    QCOMPARE(second->styleSheet(), kUnselected);
    SaveShot(page, "agreement.png");

    // Each step clicks one button and gives the style both marks must show afterwards; the
    // references bind to the file-scope constants, which outlive the array.
    struct Step {
        QPushButton* click;
        const QString& first;
        const QString& second;
    };
    // Trace: clicking the selected first mark changes nothing, clicking the second swaps the pair,
    // clicking it again changes nothing, clicking the first swaps back. Selecting alone sends
    // nothing and shows no toast.
    const Step steps[] = {
        {first, kSelected, kUnselected},  // the selected mark: nothing changes
        {second, kUnselected, kSelected}, // the other mark: the two swap
        {second, kUnselected, kSelected},
        {first, kSelected, kUnselected},
    };
    for (const Step& step : steps) {
        QTest::mouseClick(step.click, Qt::LeftButton);
        QCOMPARE(first->styleSheet(), step.first);
        QCOMPARE(second->styleSheet(), step.second);
    }
    QCOMPARE(m_station->RequestCount(), size_t{0});
    QVERIFY(KzPageTest::latestToast(m_host.get()) == nullptr);
}

void TestHiddenPages::agreementSent_data()
{
    QTest::addColumn<bool>("second");      // "RA-DO" chosen
    QTest::addColumn<QString>("fault");    // "", "refuse", "no transport"
    QTest::addColumn<QString>("sent");     // (167,6) data; empty: nothing sent
    QTest::addColumn<int>("protocol");     // the station's protocol afterwards
    QTest::addColumn<QString>("toast");

    // The protocol goes out as a 16-bit little-endian number: 256 is 0x0100, sent low byte first
    // as 00 01, giving "0001"; 1 is 0x0001, sent as 01 00, giving "0100". The station's
    // sensorProtocol then holds the same number.
    QTest::newRow("VU-DO(Ruz.E) sends 256") << false << "" << "0001" << 256 << "Device set protocol ok";
    QTest::newRow("RA-DO sends 1") << true << "" << "0100" << 1 << "Device set protocol ok";
    // A refused request is still recorded with its data, but the protocol stays at init's 0 and
    // the page reports the error.
    QTest::newRow("refused") << true << "refuse" << "0100" << 0 << "Device set protocol error";
    // With no transport nothing reaches the station, so no request is recorded and the protocol
    // stays 0.
    QTest::newRow("no transport") << false << "no transport" << "" << 0 << "Device set protocol error";
}

void TestHiddenPages::agreementSent()
{
    QFETCH(bool, second);
    QFETCH(QString, fault);
    QFETCH(QString, sent);
    QFETCH(int, protocol);
    QFETCH(QString, toast);

    connectSensor();
    // The fault covers group 167 code 6 only and is added before the page sends.
    if (fault == "refuse")
        m_station->AddFault(KzStationFault::Refuse(2).On(kGroupSensor, kCodeProtocol));
    if (fault == "no transport")
        m_kzSensor->m_baseProperty->sendmode = 1; // serial, without a port
    auto* page = Open<Device_Agreement>(m_host.get());
    // Selecting the second mark before Ok makes the sent value follow the selection rather than
    // the page's default.
    if (second)
        QTest::mouseClick(Child(page, "pbt_agreement_kzmx"), Qt::LeftButton);

    QTest::mouseClick(Child(page, "push_ok"), Qt::LeftButton);
    QCOMPARE(KzPageTest::waitForToast(m_host.get()), toast);
    // Exactly one matching request is required when data is expected, so a second send fails the
    // size check.
    const std::vector<KzStationRequest> requests = RequestsOf(*m_station, kGroupSensor, kCodeProtocol);
    if (sent.isEmpty()) {
        QVERIFY(requests.empty());
    } else {
        QCOMPARE(requests.size(), size_t{1});
        QCOMPARE(Hex(requests.front().data), sent);
    }
    QCOMPARE(int(m_station->State().sensorProtocol), protocol);
    // The page stays open with its selection.
    QVERIFY(page->isVisible());
    QCOMPARE(Child<QPushButton>(page, "pbt_agreement_kzmx")->styleSheet(), second ? kSelected : kUnselected);
    QCOMPARE(Child<QPushButton>(page, "pbt_agreement_kzela")->styleSheet(), second ? kUnselected : kSelected);
}

void TestHiddenPages::agreementWithoutSensor()
{
    auto* page = Open<Device_Agreement>(m_host.get());
    QTest::mouseClick(Child(page, "push_ok"), Qt::LeftButton);
    // With no sensor there is no toast to wait for, so a short wait gives one a chance to appear
    // before asserting that none did.
    QTest::qWait(50);
    QVERIFY(KzPageTest::latestToast(m_host.get()) == nullptr);
    QCOMPARE(m_station->RequestCount(), size_t{0});
}

// ---- Correction pages ---------------------------------------------------------------------------

void TestHiddenPages::correctionRows_data()
{
    QTest::addColumn<QVector<int>>("types");
    QTest::addColumn<QStringList>("buttons"); // row buttons in order
    QTest::addColumn<int>("separators");

    // Names the button of every row the list can have, type by type and row by row, as
    // "lblstate_<type>_<index>"; "all six" expects them all in this order.
    QStringList all;
    for (int type = 1; type <= 6; ++type) {
        for (int index = 0; index < ItemCount(type); ++index)
            all << QStringLiteral("lblstate_%1_%2").arg(type).arg(index);
    }
    // The first ten names are the rows of types 1 and 2 together.
    QStringList dustAndNoise = all.mid(0, 10);

    // Separators fall between adjacent rows, so n rows give n - 1: type 5's two rows give 1, the
    // ten rows of types 1 and 2 give 9, all eighteen rows give 17, and type 6's four rows plus
    // type 3's one give 4.
    QTest::newRow("empty") << QVector<int>{} << QStringList{} << 0;
    QTest::newRow("type 5") << QVector<int>{5} << QStringList{"lblstate_5_0", "lblstate_5_1"} << 1;
    QTest::newRow("types 1 and 2") << QVector<int>{1, 2} << dustAndNoise << 9;
    QTest::newRow("all six") << QVector<int>{1, 2, 3, 4, 5, 6} << all << 17;
    // Rows follow the order of sensorTypeList, not type number, so type 6 comes before type 3.
    QTest::newRow("in list order") << QVector<int>{6, 3} << QStringList{"lblstate_6_0", "lblstate_6_1", "lblstate_6_2", "lblstate_6_3", "lblstate_3_0"} << 4;
    // A type outside 1 to 6 has no values; listed last, the row above it keeps its separator.
    QTest::newRow("unknown type last") << QVector<int>{5, 9} << QStringList{"lblstate_5_0", "lblstate_5_1"} << 2;
    // An unknown type listed first adds neither a row nor a separator, so the count stays 1.
    QTest::newRow("unknown type first") << QVector<int>{0, 5} << QStringList{"lblstate_5_0", "lblstate_5_1"} << 1;
}

void TestHiddenPages::correctionRows()
{
    QFETCH(QVector<int>, types);
    QFETCH(QStringList, buttons);
    QFETCH(int, separators);

    // The list page builds its rows from this global at construction, so it is set before the page
    // opens.
    sensorTypeList = types;
    // Index 4 holds type 5's flag (flags are indexed by type minus one, as
    // correctionClickFlipsFlag shows), yet every button below must still show the same entry
    // picture.
    sensorTypeEnabled[4] = false; // the buttons' look does not follow the flags
    auto* page = Open<Device_Sensor_correctlst>(m_host.get());
    QCOMPARE(Child<QLabel>(page, "label")->text(), QStringLiteral("Correction"));
    QWidget* card = Child(page, "widget_show");
    // The card keeps at least 165 pixels of height even with no rows.
    QVERIFY(card->height() >= 165);
    // The card has a layout exactly when there are types to list.
    QCOMPARE(card->layout() == nullptr, types.isEmpty());

    const CardRows rows = ReadCard(card);
    QStringList names;
    for (int i = 0; i < rows.buttons.size(); ++i) {
        QPushButton* button = rows.buttons.at(i);
        names << button->objectName();
        // The name is split on '_' to get the type and row index whose label ItemLabel gives:
        // "lblstate_5_1" yields type 5, row 1.
        const QStringList parts = button->objectName().split('_');
        QCOMPARE(rows.labels.at(i), ItemLabel(parts.at(1).toInt(), parts.at(2).toInt()));
        // Every row shows the same coefficient text and the same 100 by 45 entry button, whatever
        // its type or flag.
        QCOMPARE(button->text(), QStringLiteral("A:1 B:0"));
        QCOMPARE(button->size(), QSize(100, 45));
        QVERIFY(button->styleSheet().contains("enter.png"));
        QCOMPARE(button->styleSheet(), rows.buttons.first()->styleSheet());
    }
    QCOMPARE(names, buttons);
    QCOMPARE(rows.separators, separators);
    if (types == QVector<int>{5})
        QCOMPARE(rows.labels.first(), QString::fromUtf8("Temperature(°C)"));
    if (types.size() == 6)
        SaveShot(page, "correction_list.png");
}

// A click flips the type's flag; the clicked button shows the switch picture, its text stays.
void TestHiddenPages::correctionClickFlipsFlag()
{
    // Type 2 is listed too, so the sensing quantity page has a type that stays on to compare with.
    sensorTypeList = {2, 5};
    auto* page = Open<Device_Sensor_correctlst>(m_host.get());
    auto* second = page->findChild<QPushButton*>("lblstate_5_1");
    auto* first = page->findChild<QPushButton*>("lblstate_5_0");
    const QString entryLook = first->styleSheet();

    // Clicking type 5's second row turns the whole type off: flag index 4 goes false, and only the
    // clicked button changes picture.
    QTest::mouseClick(second, Qt::LeftButton);
    QCOMPARE(KzPageTest::waitForToast(m_host.get()), QStringLiteral("Device sensor turned off"));
    QCOMPARE(sensorTypeEnabled, (QVector<bool>{true, true, true, true, false, true}));
    QCOMPARE(second->styleSheet(), kSwitchOff);
    QCOMPARE(second->text(), QStringLiteral("A:1 B:0"));
    QCOMPARE(first->styleSheet(), entryLook);
    SaveShot(page, "correction_list_clicked.png");
    KzPageTest::closeToasts(m_host.get());

    // The sensing quantity page, opened now, shows type 5 off.
    auto* sensing = Open<Device_Sensorlst>(m_host.get());
    QCOMPARE(sensing->findChild<QPushButton*>("lblstate_5")->styleSheet(), kSwitchOff);
    QCOMPARE(sensing->findChild<QPushButton*>("lblstate_2")->styleSheet(), kSwitchOn);
    delete sensing;

    // A click on the other row of the same type flips the same flag back on; flags are kept per
    // type, not per row, so the second button's picture no longer matches the flag.
    QTest::mouseClick(first, Qt::LeftButton);
    QCOMPARE(KzPageTest::waitForToast(m_host.get()), QStringLiteral("Device sensor turned on"));
    QCOMPARE(sensorTypeEnabled, QVector<bool>(6, true));
    QCOMPARE(first->styleSheet(), kSwitchOn);
    QCOMPARE(second->styleSheet(), kSwitchOff); // keeps its picture until clicked again
    // The correction list changes display flags only and never contacts the station.
    QCOMPARE(m_station->RequestCount(), size_t{0});
}

void TestHiddenPages::correctionForeignButtonChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    // The rows name out-of-range types (0, 7, 65535), a negative type, a non-number, a wrong
    // prefix and a name with no '_' parts.
    QTest::newRow("type 0") << "lblstate_0_0";
    QTest::newRow("type 7") << "lblstate_7_0";
    QTest::newRow("type 65535") << "lblstate_65535_0";
    QTest::newRow("type -1") << "lblstate_-1_0";
    QTest::newRow("no number") << "lblstate_x_0";
    QTest::newRow("other prefix") << "state_5_0";
    QTest::newRow("no parts") << "lblstate";
}

// The display flags exist for types 1 to 6 only: a button of any other name changes nothing.
void TestHiddenPages::correctionForeignButtonChangesNothing()
{
    QFETCH(QString, name);
    sensorTypeList = {5};
    auto* page = Open<Device_Sensor_correctlst>(m_host.get());
    auto* button = page->findChild<QPushButton*>("lblstate_5_0");
    const QString look = button->styleSheet();
    // Renaming the real button makes the page's click handler read the new name, so each row
    // checks how the handler parses a name it did not create.
    button->setObjectName(name);
    QTest::mouseClick(button, Qt::LeftButton);
    // No toast is awaited, so a short wait gives a wrongly shown one time to appear.
    QTest::qWait(50);
    QVERIFY(KzPageTest::latestToast(m_host.get()) == nullptr);
    QCOMPARE(sensorTypeEnabled, QVector<bool>(6, true));
    QCOMPARE(button->styleSheet(), look);
}

// Through the main window and the menu's hidden "Correction" entry: type 5 switched off there
// leaves its card "not connected" once the menu closes. The main window runs in Chinese.
void TestHiddenPages::correctionHidesCard()
{
    // The host is dropped and a real MainWindow serves as the top window for this test.
    m_host.reset();
    // The station's live data holds types 2 and 5, so loading the sensor info fills the list with
    // two cards.
    m_station->ModifyState([](KzStationState& state) { state.live = KzStationState::DefaultLive({2, 5}); });
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The sensor is connected after the window is shown; loadSensorinfo then builds the cards from
    // the station.
    connectSensor();
    window.loadSensorinfo();
    auto* list = window.findChild<QListWidget*>("listWidget");
    QCOMPARE(list->count(), 2);

    // pbt_setup opens the settings menu as a child of the window; its hidden Correction entry is
    // then pressed from code.
    QTest::mouseClick(Child(&window, "pbt_setup"), Qt::LeftButton);
    auto* menu = window.findChild<Device_Setup*>();
    QVERIFY(menu != nullptr);
    Child<QPushButton>(menu, "pbt_correct")->click();
    auto* page = menu->findChild<Device_Sensor_correctlst*>();
    QVERIFY(page != nullptr);
    QCOMPARE(Child<QLabel>(page, "label")->text(), QString::fromUtf8("校正"));
    // This switches type 5 off, and the toast appears on the main window.
    QTest::mouseClick(page->findChild<QPushButton*>("lblstate_5_0"), Qt::LeftButton);
    QCOMPARE(KzPageTest::waitForToast(&window), QString::fromUtf8("设备传感器已关闭"));
    KzPageTest::closeToasts(&window);
    // The list page is closed first and then the menu; the cards are read only after the menu is
    // deleted.
    QTest::mouseClick(Child(page, "pbt_return"), Qt::LeftButton);
    QPointer<QWidget> menuWatch = menu;
    QTest::mouseClick(Child(menu, "pbt_return"), Qt::LeftButton);
    QTRY_VERIFY(menuWatch == nullptr);

    // The card count stays 2: switching type 5 off changes its card's status text, not the number
    // of cards.
    QCOMPARE(list->count(), 2);
    for (int i = 0; i < list->count(); ++i) {
        QWidget* card = list->itemWidget(list->item(i));
        // Each card's grid layout holds its status label at row 0, column 1; only the card named
        // WContainer_5 must show the other status.
        auto* status = qobject_cast<QLabel*>(qobject_cast<QGridLayout*>(card->layout())->itemAtPosition(0, 1)->widget());
        const bool five = card->objectName() == "WContainer_5";
        QCOMPARE(status->text(), five ? QString::fromUtf8("未连接") : QString::fromUtf8("已连接"));
    }
}

void TestHiddenPages::correctionPopup()
{
    connectSensor();
    // Set to 12 so that a coefficient written into the Modbus address would show after Cancel or
    // Ok.
    m_kzSensor->m_modbusAddress = 12;

    // The integer passed in shows as A in lineEdit ("3"), while B starts at "0.00".
    auto* popup = new Device_Sensor_correctset(3, m_host.get());
    popup->setGeometry(m_host->rect());
    popup->show();
    QCOMPARE(popup->windowModality(), Qt::ApplicationModal);
    QCOMPARE(Child<QLineEdit>(popup, "lineEdit")->text(), QStringLiteral("3"));
    QCOMPARE(Child<QLineEdit>(popup, "lineEdit_2")->text(), QStringLiteral("0.00"));
    QCOMPARE(Child<QLabel>(popup, "label_clear")->text(), QStringLiteral("Correction value"));
    QCOMPARE(Child<QLabel>(popup, "label")->text(), QStringLiteral("Display Value=A*(Sample value)+B"));
    SaveShot(m_host.get(), "correction_popup.png");
    QPointer<QWidget> watch = popup;
    QTest::mouseClick(Child(popup, "ptb_cancel"), Qt::LeftButton);
    QTRY_VERIFY(watch == nullptr);
    QCOMPARE(m_kzSensor->m_modbusAddress, 12);

    // "Ok" keeps A in the popup; the coefficient does not become the Modbus address.
    popup = new Device_Sensor_correctset(1, m_host.get());
    popup->setGeometry(m_host->rect());
    popup->show();
    watch = popup;
    // A is edited to 7 before Ok; the popup must close, the address must stay 12 and nothing may
    // be sent.
    Child<QLineEdit>(popup, "lineEdit")->setText("7");
    QTest::mouseClick(Child(popup, "ptb_ok"), Qt::LeftButton);
    QTRY_VERIFY(watch == nullptr);
    QCOMPARE(m_kzSensor->m_modbusAddress, 12);
    QCOMPARE(m_station->RequestCount(), size_t{0});
}

// ---- Wi-Fi submenu --------------------------------------------------------------------------------

void TestHiddenPages::wifiMenuOpensPages_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("page");
    QTest::newRow("Wifi setup") << "pbt_setup" << "Device_Wifi_setup";
    QTest::newRow("Communication password") << "pbt_password" << "Device_Wifi_pass";
}

// The entries open their pages with no sensor connected.
void TestHiddenPages::wifiMenuOpensPages()
{
    QFETCH(QString, entry);
    QFETCH(QString, page);
    // No sensor is connected here; the Wi-Fi submenu still opens its pages, with no "Device not
    // connected" toast.
    auto* menu = Open<Device_Wifi>(m_host.get());
    QCOMPARE(Child<QLabel>(menu, "label")->text(), QStringLiteral("WiFi"));
    QVERIFY(Child(menu, "line")->isVisible());
    if (entry == "pbt_setup")
        SaveShot(menu, "wifi_menu.png");
    QTest::mouseClick(menu->findChild<QPushButton*>(entry), Qt::LeftButton);
    // The opened page is a direct child of the submenu and fills its rect.
    QWidget* opened = OpenedPage(menu, page);
    QVERIFY(opened != nullptr);
    QVERIFY(opened->isVisible());
    QCOMPARE(opened->geometry(), menu->rect());
    QVERIFY(KzPageTest::latestToast(m_host.get()) == nullptr);

    QPointer<QWidget> watch = opened;
    // The page is closed first and then the submenu, each checked for deletion.
    QTest::mouseClick(Child(opened, "pbt_return"), Qt::LeftButton);
    QTRY_VERIFY(watch == nullptr);
    QPointer<QWidget> menuWatch = menu;
    QTest::mouseClick(Child(menu, "pbt_return"), Qt::LeftButton);
    QTRY_VERIFY(menuWatch == nullptr);
}

// ---- Communication password page ------------------------------------------------------------------

void TestHiddenPages::passwordFreshAndEyes()
{
    auto* page = Open<Device_Wifi_pass>(m_host.get());
    // The three edits and their eye buttons are paired by index.
    const char* edits[] = {"lineEdit_oripass", "lineEdit_newpass", "lineEdit_confirpass"};
    const char* eyes[] = {"ptb_passori", "ptb_passnew", "ptb_passconfi"};
    for (int i = 0; i < 3; ++i) {
        auto* edit = Child<QLineEdit>(page, edits[i]);
        QVERIFY(edit->text().isEmpty());
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QCOMPARE(edit->maxLength(), 6);
        QCOMPARE(Child<QPushButton>(page, eyes[i])->styleSheet(), kEyeHidden);
    }
    QCOMPARE(Child<QLineEdit>(page, "lineEdit_newpass")->placeholderText(), QStringLiteral("Please input new password"));
    SaveShot(page, "communication_password.png");

    // No edit takes a seventh character; any character is taken.
    auto* newEdit = Child<QLineEdit>(page, "lineEdit_newpass");
    // Seven characters are typed and maxLength 6 drops the seventh, so "aB3$%x7" leaves "aB3$%x";
    // the '$' and '%' are kept.
    QTest::keyClicks(newEdit, "aB3$%x7");
    QCOMPARE(newEdit->text(), QStringLiteral("aB3$%x"));

    // Each eye shows only its own edit; a second click masks it again.
    for (int i = 0; i < 3; ++i) {
        auto* eye = Child<QPushButton>(page, eyes[i]);
        QTest::mouseClick(eye, Qt::LeftButton);
        for (int j = 0; j < 3; ++j) {
            // After clicking eye i, only edit i is unmasked and only eye i shows the open style.
            QCOMPARE(Child<QLineEdit>(page, edits[j])->echoMode(), i == j ? QLineEdit::Normal : QLineEdit::Password);
            QCOMPARE(Child<QPushButton>(page, eyes[j])->styleSheet(), i == j ? kEyeShown : kEyeHidden);
        }
        if (i == 1)
            SaveShot(page, "communication_password_shown.png");
        // The second click masks the edit again, so the next round starts with all three masked.
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(Child<QLineEdit>(page, edits[i])->echoMode(), QLineEdit::Password);
        QCOMPARE(eye->styleSheet(), kEyeHidden);
    }
}

void TestHiddenPages::passwordRefused_data()
{
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("toast");

    // The original may be empty in every row: an empty new or confirmation edit, a one-character
    // difference and a length of 5 are each refused on the page.
    const QString incomplete = "Please enter complete password";
    QTest::newRow("new empty") << "123456" << "" << "abcdef" << incomplete;
    QTest::newRow("confirmation empty") << "" << "abcdef" << "" << incomplete;
    QTest::newRow("all empty") << "" << "" << "" << incomplete;
    QTest::newRow("one character differs") << "" << "abcdef" << "abcdeF" << "The new and confirmed password are different";
    QTest::newRow("5 characters") << "" << "abcde" << "abcde" << "Password length must be 6 digits";
}

void TestHiddenPages::passwordRefused()
{
    QFETCH(QString, original);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirmation);
    QFETCH(QString, toast);

    // Sensor and station share 123456, so a change to either would show below.
    connectSensor(L"123456");
    m_station->ModifyState([](KzStationState& state) { state.password = "123456"; });
    auto* page = Open<Device_Wifi_pass>(m_host.get());
    Child<QLineEdit>(page, "lineEdit_oripass")->setText(original);
    Child<QLineEdit>(page, "lineEdit_newpass")->setText(newPassword);
    Child<QLineEdit>(page, "lineEdit_confirpass")->setText(confirmation);
    QTest::mouseClick(Child(page, "ptb_ok"), Qt::LeftButton);
    QCOMPARE(KzPageTest::waitForToast(m_host.get()), toast);
    // A refusal shows exactly one message.
    QCOMPARE(KzPageTest::liveToasts(m_host.get()).size(), 1);
    // Refusals happen on the page before any request is built.
    QCOMPARE(m_station->RequestCount(), size_t{0});
    QVERIFY(m_kzSensor->GetPassword() == L"123456");
    QCOMPARE(QString::fromStdString(m_station->State().password), QStringLiteral("123456"));
    // The edits keep what was typed.
    QCOMPARE(Child<QLineEdit>(page, "lineEdit_newpass")->text(), newPassword);
}

void TestHiddenPages::passwordChanged_data()
{
    QTest::addColumn<QString>("stationPassword");
    QTest::addColumn<QString>("sensorPassword"); // the key the sensor object holds
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("after");          // the station's and the sensor's password afterwards

    const QString ok = "Device set password ok";
    const QString error = "Device set password error";
    // Both passwords empty and the original left empty succeeds; the "replaced" row shows
    // punctuation is accepted.
    QTest::newRow("none set, empty original") << "" << "" << "" << "abc123" << ok << "abc123";
    QTest::newRow("replaced") << "111111" << "111111" << "111111" << "a-b_c!" << ok << "a-b_c!";
    // The station refuses an original that is not its password, so both sides keep 111111.
    QTest::newRow("wrong original") << "111111" << "111111" << "999999" << "222222" << error << "111111";
    // The sensor object's key 000000 differs from the station's 111111; "after" is empty, so each
    // side must keep its own password.
    QTest::newRow("sensor keyed wrongly") << "111111" << "000000" << "111111" << "222222" << error << "";
}

void TestHiddenPages::passwordChanged()
{
    QFETCH(QString, stationPassword);
    QFETCH(QString, sensorPassword);
    QFETCH(QString, original);
    QFETCH(QString, newPassword);
    QFETCH(QString, toast);
    QFETCH(QString, after);

    connectSensor(sensorPassword.toStdWString());
    m_station->ModifyState([&](KzStationState& state) { state.password = stationPassword.toStdString(); });
    auto* page = Open<Device_Wifi_pass>(m_host.get());
    Child<QLineEdit>(page, "lineEdit_oripass")->setText(original);
    Child<QLineEdit>(page, "lineEdit_newpass")->setText(newPassword);
    Child<QLineEdit>(page, "lineEdit_confirpass")->setText(newPassword);
    QTest::mouseClick(Child(page, "ptb_ok"), Qt::LeftButton);
    QCOMPARE(KzPageTest::waitForToast(m_host.get()), toast);
    // Every row, the error rows included, records exactly one change request; the errors follow
    // the station's answer, not a refusal on the page.
    QCOMPARE(RequestsOf(*m_station, kGroupController, kCodeChangePassword).size(), size_t{1});

    // Both change, or neither does.
    const QString stationAfter = after.isEmpty() ? stationPassword : after;
    const QString sensorAfter = after.isEmpty() ? sensorPassword : after;
    QCOMPARE(QString::fromStdString(m_station->State().password), stationAfter);
    QCOMPARE(QString::fromStdWString(m_kzSensor->GetPassword()), sensorAfter);
    QVERIFY(!m_kzSensor->m_longPassword);
    QVERIFY(page->isVisible());
    QCOMPARE(Child<QLineEdit>(page, "lineEdit_newpass")->text(), newPassword);

    // After a change the sensor's next command, keyed with the new password, goes through.
    if (toast == "Device set password ok") {
        std::vector<uint16_t> types;
        std::vector<int> values;
        int address = 1;
        QCOMPARE(m_kzSensor->ReadSensorData(types, values, &address), 0);
    }
}

// Any characters are accepted. The sensor keeps the first 6 bytes of the new password; the
// program keys with the whole text, whose first 6 bytes are those, so the next read goes through.
void TestHiddenPages::passwordOfWideCharacters()
{
    // The sensor key is empty and init cleared the station's password, so the original edit is
    // left empty.
    connectSensor(L"");
    // Six characters of three UTF-8 bytes each make 18 bytes; the first 6 bytes are the first two
    // characters.
    const QString password = QString::fromUtf8("密码密码密码");
    auto* page = Open<Device_Wifi_pass>(m_host.get());
    Child<QLineEdit>(page, "lineEdit_newpass")->setText(password);
    Child<QLineEdit>(page, "lineEdit_confirpass")->setText(password);
    QTest::mouseClick(Child(page, "ptb_ok"), Qt::LeftButton);
    QCOMPARE(KzPageTest::waitForToast(m_host.get()), QStringLiteral("Device set password ok"));

    // The station holds those 6 bytes, which are the first two characters, while the sensor object
    // keeps all six characters.
    QCOMPARE(QString::fromStdString(m_station->State().password), QString::fromUtf8("密码"));
    QCOMPARE(QString::fromStdWString(m_kzSensor->GetPassword()), password);
    std::vector<uint16_t> types;
    std::vector<int> values;
    int address = 1;
    // The read succeeds because the key's leading 6 bytes equal what the station stores.
    QCOMPARE(m_kzSensor->ReadSensorData(types, values, &address), 0);
}

void TestHiddenPages::passwordWithoutSensor()
{
    auto* page = Open<Device_Wifi_pass>(m_host.get());
    // Both an empty entry and a valid one are tried; without a sensor, Ok shows no toast either
    // way.
    for (const QString& typed : {QString(), QStringLiteral("abc123")}) {
        Child<QLineEdit>(page, "lineEdit_newpass")->setText(typed);
        Child<QLineEdit>(page, "lineEdit_confirpass")->setText(typed);
        QTest::mouseClick(Child(page, "ptb_ok"), Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(KzPageTest::latestToast(m_host.get()) == nullptr);
    }
    QCOMPARE(m_station->RequestCount(), size_t{0});
}

// "Clear password" opens the password dialog in its clearing mode over the page, also without a
// sensor; with one, the dialog removes the password from the station and from the sensor object.
void TestHiddenPages::passwordClearLink()
{
    auto* page = Open<Device_Wifi_pass>(m_host.get());
    // Typed beforehand so the checks below show that opening and cancelling the dialog leave the
    // page's edits alone.
    Child<QLineEdit>(page, "lineEdit_newpass")->setText("abc123");
    QTest::mouseClick(Child(page, "ptb_clearpass"), Qt::LeftButton);
    // The dialog is a child of the page and covers its rect; it opens even with no sensor
    // connected.
    auto* dialog = page->findChild<Device_Clearpass*>();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->geometry(), page->rect());
    QCOMPARE(Child<QLabel>(dialog, "label_clear")->text(), QStringLiteral("Clear password"));
    SaveShot(m_host.get(), "communication_password_clear.png");
    QPointer<QWidget> watch = dialog;
    QTest::mouseClick(Child(dialog, "ptb_cancel"), Qt::LeftButton);
    QTRY_VERIFY(watch == nullptr);
    QCOMPARE(Child<QLineEdit>(page, "lineEdit_newpass")->text(), QStringLiteral("abc123"));

    // With the sensor keyed 111111 and the station holding the same password, the dialog's Ok
    // sends the delete request.
    connectSensor(L"111111");
    m_station->ModifyState([](KzStationState& state) { state.password = "111111"; });
    QTest::mouseClick(Child(page, "ptb_clearpass"), Qt::LeftButton);
    dialog = page->findChild<Device_Clearpass*>();
    QVERIFY(dialog != nullptr);
    watch = dialog;
    Child<QLineEdit>(dialog, "lineEdit_pass")->setText("111111");
    QTest::mouseClick(Child(dialog, "ptb_ok"), Qt::LeftButton);
    // The toast appears on the page, the dialog's parent, and the dialog is deleted afterwards.
    QCOMPARE(KzPageTest::waitForToast(page), QStringLiteral("Device clear password ok"));
    QTRY_VERIFY(watch == nullptr);
    // Exactly one group 162 code 17 request; afterwards the station's password and the sensor
    // object's key are both empty.
    QCOMPARE(RequestsOf(*m_station, kGroupController, kCodeDeletePassword).size(), size_t{1});
    QVERIFY(m_station->State().password.empty());
    QVERIFY(m_kzSensor->GetPassword().empty());
    QCOMPARE(Child<QLineEdit>(page, "lineEdit_newpass")->text(), QStringLiteral("abc123"));
}

// ---- Chinese ------------------------------------------------------------------------------------

void TestHiddenPages::chineseTexts()
{
    // Installed before any page is built, so each page's constructor takes its texts from this
    // translator; it is removed at the end so later tests see English.
    QTranslator translator;
    QVERIFY(translator.load(":/translation/zh_cn.qm"));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    struct Text {
        const char* object;
        QString text;
    };
    // Reads each object's "text" property, which labels, buttons and line edits have; for a combo
    // box the first two items joined by "|" are compared instead.
    const auto check = [](QWidget* page, std::initializer_list<Text> texts) {
        for (const Text& expected : texts) {
            QObject* object = page->findChild<QObject*>(expected.object);
            // A missing object fails with its name as the message.
            QVERIFY2(object != nullptr, expected.object);
            QString shown = object->property("text").toString();
            if (auto* combo = qobject_cast<QComboBox*>(object))
                shown = combo->itemText(0) + "|" + combo->itemText(1);
            QVERIFY2(shown == expected.text, qPrintable(QString("%1: %2").arg(expected.object, shown)));
        }
    };
    const auto u = [](const char* text) { return QString::fromUtf8(text); };

    auto* agreement = Open<Device_Agreement>(m_host.get());
    // The protocol names are not translated.
    check(agreement, {{"label", u("协议")}, {"push_ok", u("确定")}, {"label_7", "VU-DO(Ruz.E)"}, {"label_4", "RA-DO"}});
    QCOMPARE(Child(agreement, "pbt_return")->toolTip(), u("保存"));
    SaveShot(agreement, "agreement_zh.png");

    auto* wifi = Open<Device_Wifi>(m_host.get());
    check(wifi, {{"label", "WiFi"}, {"pbt_setup", u("WiFi设置")}, {"pbt_password", u("通信密码")}});
    auto* setup = Open<Device_Wifi_setup>(m_host.get());
    // The Wi-Fi name edit shows "KZ-WIFI" untranslated, and the combo box's first two items are
    // compared.
    check(setup, {{"label", u("WiFi设置")}, {"label_3", u("WiFi名称")}, {"lineEdit_wifiname", "KZ-WIFI"},
                  {"label_4", u("WiFi密码")}, {"label_6", u("WiFi开放时限")}, {"comboBox", u("15分钟|30分钟")},
                  {"ptb_ok", u("确定")}});
    SaveShot(setup, "wifi_setup_zh.png");
    auto* pass = Open<Device_Wifi_pass>(m_host.get());
    check(pass, {{"label", u("通信密码")}, {"label_3", u("原密码")}, {"label_4", u("新密码")}, {"label_6", u("确认密码")},
                 {"label_5", u("密码长度必须6位")}, {"ptb_ok", u("确定")}, {"ptb_clearpass", u("清除密码")}});
    // label_7 only needs to contain this note; the rest of its text is not compared.
    QVERIFY(Child<QLabel>(pass, "label_7")->text().contains(u("*未设置通讯密码时无需输入")));
    SaveShot(pass, "communication_password_zh.png");

    // One listed type gives one correction row, lblstate_5_0, whose coefficient text is not
    // translated.
    sensorTypeList = {5};
    auto* correction = Open<Device_Sensor_correctlst>(m_host.get());
    check(correction, {{"label", u("校正")}, {"lblstate_5_0", "A:1 B:0"}});
    auto* popup = new Device_Sensor_correctset(3, m_host.get());
    popup->setGeometry(m_host->rect());
    popup->show();
    check(popup, {{"label_clear", u("校正值")}, {"label_tip_2", u("A(补偿系数)")}, {"label_tip", u("B(偏移值)")},
                  {"ptb_cancel", u("取消")}, {"ptb_ok", u("确定")}, {"label", u("显示值=A*采样值+B")},
                  {"lineEdit", "3"}, {"lineEdit_2", "0.00"}});
    SaveShot(m_host.get(), "correction_popup_zh.png");
    QCoreApplication::removeTranslator(&translator);
}

// QTEST_MAIN creates the application object and runs the slots; the .moc include provides the
// meta-object code Q_OBJECT needs for a class declared in this .cpp.
QTEST_MAIN(TestHiddenPages)
#include "test_hidden_pages.moc"
