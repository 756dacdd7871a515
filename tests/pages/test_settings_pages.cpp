// The settings menu, the Modbus page with its two popups and the sensing quantity page, driven
// through their widgets against the simulated station on 127.0.0.1: entries refused without a
// sensor, pages opened over the menu, Modbus values chosen in the popups and sent (group 167,
// code 1: the address byte and the baud rate, little-endian), addresses outside 1 to 247 kept
// from the wire, and a type switched off on the sensing quantity page leaving its card
// "not connected" and its page closed ("Device not turned on").

#include "KzPageTest.h"
#include "KzStationSensor.h"

#include "KzSensor.h"
#include "KzStation.h"
#include "device_firmupdate.h"
#include "device_modbus.h"
#include "device_modbus_address.h"
#include "device_modbus_baudrate.h"
#include "device_sensorlst.h"
#include "device_setup.h"
#include "globals.h"
#include "mainwindow.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QCoreApplication>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTranslator>

#include <memory>
#include <vector>

namespace {

// The bytes as lower-case hexadecimal, for readable comparisons.
QString Hex(const std::vector<uint8_t>& bytes)
{
    // toHex gives two lower-case digits per byte, so the bytes {0x07, 0x80} become "0780".
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())).toHex());
}

// This searches the whole subtree by object name and returns null when no match has type T.
// Without a type argument it returns a plain QWidget.
template <typename T = QWidget>
T* Child(const QObject* root, const char* name)
{
    return root->findChild<T*>(QString::fromLatin1(name));
}

// The request log's (167,1) records.
std::vector<KzStationRequest> SetParaRequests(const KzStation& station)
{
    std::vector<KzStationRequest> found;
    for (const KzStationRequest& request : station.Requests()) {
        // 0xA7 is group 167. Only records whose protocol, group and code all match are kept, in
        // log order.
        if (request.protocol == 6 && request.group == 0xA7 && request.code == 1)
            found.push_back(request);
    }
    return found;
}

} // namespace

// A single station serves every case. Each case gets a fresh host window and cleared sensor
// globals, and the sensor stays absent unless the case calls connectSensor.
class TestSettingsPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuShowsThreeEntries();
    void menuRefusesWithoutSensor_data();
    void menuRefusesWithoutSensor();
    void menuOpensPages_data();
    void menuOpensPages();

    void modbusPageShowsSensorValues();
    void modbusChosenAndSent_data();
    void modbusChosenAndSent();
    void modbusPopupsWithoutChange();
    void modbusOkWithoutSensor();

    void sensingRows_data();
    void sensingRows();
    void sensingSwitchFlipsFlag();
    void sensingSwitchHidesCardAndPage();

private:
    void connectSensor();
    Device_Setup* openMenu();
    Device_Modbus* openModbus();

    // It is created and started once in initTestCase and is shared by all cases; init clears its
    // faults, state and request log.
    std::unique_ptr<KzStation> m_station;
    // It is rebuilt by init for each case. Pages are parented to it, so resetting it deletes
    // whatever a case left open.
    std::unique_ptr<QWidget> m_host; // stands for the main window
};

void TestSettingsPages::initTestCase()
{
    KzPageTest::init();
    m_station = std::make_unique<KzStation>();
    m_station->Start();
    // The firmware page, opened from the menu, asks for the firmware information (162,4):
    // 4-byte code, 8-byte version, 19-byte modify time.
    m_station->SetHandler(0xA2, 4, [](KzStationContext&) {
        // Thirty-one bytes hold the 4-byte code, left zero, then the 8-character version at offset
        // 4 and the 19-character time at offset 12 (4 + 8 = 12, and 12 + 19 = 31).
        std::vector<uint8_t> data(31, 0);
        const std::string version = "V1.00.01";
        const std::string time = "2023-01-02 03:04:05";
        std::copy(version.begin(), version.end(), data.begin() + 4);
        std::copy(time.begin(), time.end(), data.begin() + 12);
        return KzStationAnswer::Reply(data);
    });
}

void TestSettingsPages::init()
{
    // There is one flag per type; index 0 is type 1, so type 5 is index 4.
    sensorTypeEnabled = QVector<bool>(6, true);
    sensorTypeList.clear();
    ClearConnectedSensor();
    m_station->ClearFaults();
    // modbusChosenAndSent expects the baud-rate popup to start with 4800 selected; its sensor is
    // created by connectSensor from this station.
    m_station->ModifyState([](KzStationState& state) {
        state.modbusAddress = 1;
        state.baudRate = 4800;
    });
    // After this, RequestCount and SetParaRequests count only what the current case sends.
    m_station->ClearRequests();
    m_host = std::make_unique<QWidget>();
    m_host->resize(400, 848);
    m_host->show();
    // Pages sized to the host are measured against this 400 by 848 area, so the host must be
    // exposed before any page is opened.
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

void TestSettingsPages::cleanup()
{
    // This deletes the host together with every page and popup parented to it, before the sensor
    // they refer to is cleared.
    m_host.reset();
    ClearConnectedSensor();
    QCoreApplication::removeTranslator(appTranslator); // a main window installs it
}

void TestSettingsPages::connectSensor()
{
    // This replaces any sensor already connected with one that talks to this case's station.
    ReplaceConnectedSensor(KzPageTest::NewStationSensor(*m_station));
}

Device_Setup* TestSettingsPages::openMenu()
{
    // The menu is never deleted here; it dies with the host in cleanup unless its return button
    // closes it first.
    auto* menu = new Device_Setup(m_host.get());
    menu->setGeometry(m_host->rect());
    menu->show();
    return menu;
}

Device_Modbus* TestSettingsPages::openModbus()
{
    auto* page = new Device_Modbus(m_host.get());
    page->setGeometry(m_host->rect());
    page->show();
    return page;
}

// A user sees exactly three entries (and the return button), with one separator in the entry
// cards; the other entries stay hidden and nothing is added to them.
void TestSettingsPages::menuShowsThreeEntries()
{
    Device_Setup* menu = openMenu();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    QStringList buttons;
    for (const QAbstractButton* button : menu->findChildren<QAbstractButton*>()) {
        // isVisible is true only when every ancestor is shown too, so this list holds only the
        // buttons a user can see.
        if (button->isVisible())
            buttons.append(button->objectName());
    }
    QStringList lines; // the separators of the two entry cards
    for (const char* card : {"widget", "widget_2"}) {
        for (const QFrame* frame : Child(menu, card)->findChildren<QFrame*>()) {
            if (frame->isVisible() && frame->frameShape() == QFrame::HLine)
                lines.append(frame->objectName());
        }
    }
    // findChildren does not promise an order, so the names are sorted before they are compared.
    buttons.sort();
    QCOMPARE(buttons, QStringList({"pbt_modbus", "pbt_return", "pbt_sensorlst", "pbt_upgrade"}));
    QCOMPARE(lines, QStringList{"line_2"});
    for (const char* shown : {"pbt_sensorlst", "pbt_upgrade", "pbt_modbus", "line_2"})
        QVERIFY2(Child(menu, shown)->isVisible(), shown);
    for (const char* hidden : {"pbt_agreement", "line_4", "pbt_correct", "line", "pbt_wifi", "line_3"}) {
        QVERIFY2(Child(menu, hidden) != nullptr, hidden);
        QVERIFY2(!Child(menu, hidden)->isVisible(), hidden);
    }
    QCOMPARE(Child(menu, "widget")->height(), 120);
    QCOMPARE(Child<QPushButton>(menu, "pbt_upgrade")->text(), QStringLiteral("Firmware Maintenance"));

    QTest::mouseClick(Child(menu, "pbt_return"), Qt::LeftButton);
    // Closing deletes the menu later through the event loop, so QTRY_VERIFY polls until it is
    // gone.
    QTRY_VERIFY(m_host->findChild<Device_Setup*>() == nullptr); // closed and deleted
}

void TestSettingsPages::menuRefusesWithoutSensor_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("Sensing quantity") << "pbt_sensorlst";
    QTest::newRow("Firmware Maintenance") << "pbt_upgrade";
    QTest::newRow("Modbus") << "pbt_modbus";
}

void TestSettingsPages::menuRefusesWithoutSensor()
{
    QFETCH(QString, entry);
    Device_Setup* menu = openMenu();
    QTest::mouseClick(menu->findChild<QPushButton*>(entry), Qt::LeftButton);
    QCOMPARE(KzPageTest::waitForToast(m_host.get()), QStringLiteral("Device not connected"));
    QVERIFY(menu->findChild<Device_Sensorlst*>() == nullptr);
    QVERIFY(menu->findChild<Device_Firmupdate*>() == nullptr);
    QVERIFY(menu->findChild<Device_Modbus*>() == nullptr);
    // A refused entry must not reach the station at all.
    QCOMPARE(m_station->RequestCount(), size_t{0});
    KzPageTest::closeToasts(m_host.get());
    // After a refusal the menu stays open where it was.
    QVERIFY(menu->isVisible());
}

void TestSettingsPages::menuOpensPages_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("page");
    QTest::newRow("Sensing quantity") << "pbt_sensorlst" << "Device_Sensorlst";
    QTest::newRow("Firmware Maintenance") << "pbt_upgrade" << "Device_Firmupdate";
    QTest::newRow("Modbus") << "pbt_modbus" << "Device_Modbus";
}

void TestSettingsPages::menuOpensPages()
{
    QFETCH(QString, entry);
    QFETCH(QString, page);
    connectSensor();
    Device_Setup* menu = openMenu();
    QTest::mouseClick(menu->findChild<QPushButton*>(entry), Qt::LeftButton);

    QWidget* opened = nullptr;
    // Only direct children of the menu count, matched by class name; if several match, the last
    // one wins.
    for (QWidget* child : menu->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (QString::fromLatin1(child->metaObject()->className()) == page)
            opened = child;
    }
    QVERIFY(opened != nullptr);
    QVERIFY(opened->isVisible());
    QCOMPARE(opened->geometry(), menu->rect());
    // Without this attribute, closing the page would leave it alive and the wait below would fail.
    QVERIFY(opened->testAttribute(Qt::WA_DeleteOnClose));
    KzPageTest::closeToasts(m_host.get());

    // Closing the page shows the menu again, unchanged.
    QPointer<QWidget> watch = opened;
    opened->close();
    // The QPointer becomes null once the deferred deletion has run.
    QTRY_VERIFY(watch == nullptr);
    QVERIFY(menu->isVisible());
}

void TestSettingsPages::modbusPageShowsSensorValues()
{
    connectSensor();
    // These are written to the sensor before the page exists, so the labels show what the page
    // reads when it is built.
    m_kzSensor->m_modbusAddress = 12;
    m_kzSensor->m_modbusBaudrate = 38400;
    Device_Modbus* page = openModbus();
    QCOMPARE(Child<QLabel>(page, "label_6")->text(), QStringLiteral("12"));
    QCOMPARE(Child<QLabel>(page, "label_5")->text(), QStringLiteral("38400"));

    // A release over the row's label opens the popup with the shown value; over the separator,
    // nothing.
    QTest::mouseClick(Child(page, "line"), Qt::LeftButton);
    QVERIFY(page->findChild<Device_Modbus_address*>() == nullptr);
    QVERIFY(page->findChild<Device_Modbus_baudrate*>() == nullptr);
    QTest::mouseClick(Child(page, "label_7"), Qt::LeftButton);
    auto* popup = page->findChild<Device_Modbus_address*>();
    QVERIFY(popup != nullptr);
    QCOMPARE(popup->geometry(), page->rect());
    QCOMPARE(Child<QLineEdit>(popup, "lineEdit")->text(), QStringLiteral("12"));
    QCOMPARE(m_station->RequestCount(), size_t{0});
}

void TestSettingsPages::modbusChosenAndSent_data()
{
    QTest::addColumn<QString>("typed");      // text typed into the address popup
    QTest::addColumn<QString>("rate");       // row chosen in the baud-rate popup
    // The fault makes the station refuse this request, so the page reports an error even though
    // bytes were sent.
    QTest::addColumn<bool>("refuse");        // the station refuses (167,1)
    QTest::addColumn<int>("stored");         // m_modbusAddress after the popup
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("sent");       // (167,1) data, empty when nothing is sent

    // The data is the address byte followed by the rate as four little-endian bytes. Here 7 gives
    // 07, and 9600 is 0x2580, giving 80 25 00 00. Likewise 115200 is 0x1C200, giving 00 c2 01 00.
    QTest::newRow("7 at 9600") << "7" << "9600" << false << 7 << "Device set modbus ok" << "0780250000";
    QTest::newRow("247 at 115200") << "247" << "115200" << false << 247 << "Device set modbus ok" << "f700c20100";
    QTest::newRow("1 at 4800") << "1" << "4800" << false << 1 << "Device set modbus ok" << "01c0120000";
    QTest::newRow("refused") << "7" << "19200" << true << 7 << "Device set modbus error" << "07004b0000";
    // Addresses outside 1 to 247 are still stored on the sensor and shown, but Ok sends nothing
    // and reports an error. Text that is not a number, or an empty field, is stored as 0.
    QTest::newRow("0 not sent") << "0" << "9600" << false << 0 << "Device set modbus error" << "";
    QTest::newRow("248 not sent") << "248" << "9600" << false << 248 << "Device set modbus error" << "";
    QTest::newRow("300 not sent") << "300" << "9600" << false << 300 << "Device set modbus error" << "";
    QTest::newRow("-1 not sent") << "-1" << "9600" << false << -1 << "Device set modbus error" << "";
    QTest::newRow("letters stored as 0") << "abc" << "9600" << false << 0 << "Device set modbus error" << "";
    QTest::newRow("empty stored as 0") << "" << "9600" << false << 0 << "Device set modbus error" << "";
}

void TestSettingsPages::modbusChosenAndSent()
{
    QFETCH(QString, typed);
    QFETCH(QString, rate);
    QFETCH(bool, refuse);
    QFETCH(int, stored);
    QFETCH(QString, toast);
    QFETCH(QString, sent);

    connectSensor();
    // This starting value differs from the station's address 1, which shows that the popup is
    // filled from the sensor.
    m_kzSensor->m_modbusAddress = 22;
    if (refuse)
        m_station->AddFault(KzStationFault::Refuse(2).On(0xA7, 1));
    Device_Modbus* page = openModbus();

    // The address popup: type, Ok. The row shows the stored value at once; nothing is sent yet.
    QTest::mouseClick(Child(page, "wd_address"), Qt::LeftButton);
    auto* address = page->findChild<Device_Modbus_address*>();
    QVERIFY(address != nullptr);
    QPointer<QWidget> addressWatch = address;
    auto* edit = Child<QLineEdit>(address, "lineEdit");
    QCOMPARE(edit->text(), QStringLiteral("22"));
    // Selecting all and deleting empties the field, so the typed text replaces 22 instead of being
    // appended. The empty row leaves the field empty.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, typed);
    QTest::mouseClick(Child(address, "ptb_ok"), Qt::LeftButton);
    // Ok both stores the value and deletes the popup, so the stored value is checked only after
    // the popup is gone.
    QTRY_VERIFY(addressWatch == nullptr);
    QCOMPARE(m_kzSensor->m_modbusAddress, stored);
    QCOMPARE(Child<QLabel>(page, "label_6")->text(), QString::number(stored));

    // The baud-rate popup: the current rate selected, choose a row, Ok.
    QTest::mouseClick(Child(page, "label_4"), Qt::LeftButton);
    auto* baud = page->findChild<Device_Modbus_baudrate*>();
    QVERIFY(baud != nullptr);
    QPointer<QWidget> baudWatch = baud;
    auto* list = Child<QListWidget>(baud, "list_view");
    QCOMPARE(list->count(), 6);
    QCOMPARE(list->currentItem()->text(), QStringLiteral("4800"));
    // Each rate appears once among the six rows, so exactly one item must match.
    const QList<QListWidgetItem*> rows = list->findItems(rate, Qt::MatchExactly);
    QCOMPARE(rows.size(), 1);
    list->setCurrentItem(rows.first());
    QTest::mouseClick(Child(baud, "ptb_ok"), Qt::LeftButton);
    QTRY_VERIFY(baudWatch == nullptr);
    QCOMPARE(m_kzSensor->m_modbusBaudrate, rate.toInt());
    QCOMPARE(Child<QLabel>(page, "label_5")->text(), rate);
    // Neither popup sends anything; only the page's Ok button does.
    QVERIFY(SetParaRequests(*m_station).empty());

    QTest::mouseClick(Child(page, "push_ok"), Qt::LeftButton);
    QCOMPARE(KzPageTest::waitForToast(m_host.get()), toast);
    const std::vector<KzStationRequest> requests = SetParaRequests(*m_station);
    if (sent.isEmpty()) {
        QVERIFY(requests.empty());
    } else {
        QCOMPARE(requests.size(), size_t{1});
        // At most one request is sent per Ok, even when the station refuses it.
        QCOMPARE(Hex(requests.front().data), sent);
    }
    // The station's own state changes only when it accepted a request that was actually sent.
    if (!refuse && !sent.isEmpty()) {
        QCOMPARE(static_cast<int>(m_station->State().modbusAddress), stored);
        QCOMPARE(static_cast<int>(m_station->State().baudRate), rate.toInt());
    }
    // The page stays open with the values it sent.
    QVERIFY(page->isVisible());
    QCOMPARE(m_kzSensor->m_modbusAddress, stored);
}

void TestSettingsPages::modbusPopupsWithoutChange()
{
    connectSensor();
    m_kzSensor->m_modbusAddress = 5;
    m_kzSensor->m_modbusBaudrate = 1234; // not one of the six rates
    Device_Modbus* page = openModbus();

    QTest::mouseClick(Child(page, "label_6"), Qt::LeftButton);
    auto* address = page->findChild<Device_Modbus_address*>();
    QVERIFY(address != nullptr);
    QPointer<QWidget> addressWatch = address;
    // The text is set directly rather than typed, since cancel should drop it either way.
    Child<QLineEdit>(address, "lineEdit")->setText("99");
    QTest::mouseClick(Child(address, "ptb_cancel"), Qt::LeftButton);
    QTRY_VERIFY(addressWatch == nullptr);
    QCOMPARE(m_kzSensor->m_modbusAddress, 5);
    QCOMPARE(Child<QLabel>(page, "label_6")->text(), QStringLiteral("5"));

    // A rate outside the list shows row 0 selected; the return arrow changes nothing.
    QTest::mouseClick(Child(page, "wd_buadrate"), Qt::LeftButton);
    auto* baud = page->findChild<Device_Modbus_baudrate*>();
    QVERIFY(baud != nullptr);
    QPointer<QWidget> baudWatch = baud;
    // A rate that is not in the list falls back to the first row.
    QCOMPARE(Child<QListWidget>(baud, "list_view")->currentRow(), 0);
    QTest::mouseClick(Child(baud, "ptb_return"), Qt::LeftButton);
    QTRY_VERIFY(baudWatch == nullptr);
    QCOMPARE(m_kzSensor->m_modbusBaudrate, 1234);
    QCOMPARE(Child<QLabel>(page, "label_5")->text(), QStringLiteral("1234"));

    // Opened for 9600, the popup selects 9600; Ok without touching the list stores it.
    m_kzSensor->m_modbusBaudrate = 9600;
    QTest::mouseClick(Child(page, "wd_buadrate"), Qt::LeftButton);
    baud = page->findChild<Device_Modbus_baudrate*>();
    QVERIFY(baud != nullptr);
    baudWatch = baud;
    QCOMPARE(Child<QListWidget>(baud, "list_view")->currentItem()->text(), QStringLiteral("9600"));
    QTest::mouseClick(Child(baud, "ptb_ok"), Qt::LeftButton);
    QTRY_VERIFY(baudWatch == nullptr);
    QCOMPARE(m_kzSensor->m_modbusBaudrate, 9600);

    // Opening, cancelling, returning and choosing in the popups never touched the station.
    QCOMPARE(m_station->RequestCount(), size_t{0});

    // Closing the page with a popup still open deletes both.
    QTest::mouseClick(Child(page, "wd_address"), Qt::LeftButton);
    QPointer<QWidget> pageWatch = page;
    // The page is deleted directly, not closed; the open address popup is a child of the page and
    // goes with it.
    delete page;
    QVERIFY(pageWatch == nullptr);
}

void TestSettingsPages::modbusOkWithoutSensor()
{
    Device_Modbus* page = openModbus();
    // With no sensor connected, the labels show 22 and 9600.
    QCOMPARE(Child<QLabel>(page, "label_6")->text(), QStringLiteral("22"));
    QCOMPARE(Child<QLabel>(page, "label_5")->text(), QStringLiteral("9600"));
    QTest::mouseClick(Child(page, "push_ok"), Qt::LeftButton);
    // A short wait gives any toast time to appear before the check that none did.
    QTest::qWait(50);
    QVERIFY(KzPageTest::latestToast(m_host.get()) == nullptr);
    QCOMPARE(m_station->RequestCount(), size_t{0});
}

void TestSettingsPages::sensingRows_data()
{
    QTest::addColumn<QVector<int>>("types");
    QTest::addColumn<QStringList>("rows");   // switch names in row order
    QTest::addColumn<QStringList>("names");  // row texts
    // Rows follow the order of sensorTypeList, not the type numbers, so type 5 comes before type
    // 1.
    QTest::newRow("two types") << QVector<int>{5, 1} << QStringList{"lblstate_5", "lblstate_1"}
                               << QStringList{"temperature humidity", "Dust"};
    QTest::newRow("one type") << QVector<int>{3} << QStringList{"lblstate_3"} << QStringList{"Light"};
    QTest::newRow("empty") << QVector<int>{} << QStringList{} << QStringList{};
    // Types outside 1 to 6 have no name and no flag: no row.
    QTest::newRow("types outside 1 to 6") << QVector<int>{0, 6, 7, -1, 65535, 2}
                                          << QStringList{"lblstate_6", "lblstate_2"}
                                          << QStringList{"Wind direction and speed", "Noise"};
}

void TestSettingsPages::sensingRows()
{
    QFETCH(QVector<int>, types);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, names);

    sensorTypeList = types;
    // Type 1 is off, so its switch, when present, must show the closed image while every other
    // switch shows the open one.
    sensorTypeEnabled[0] = false; // type 1 off
    auto* page = new Device_Sensorlst(m_host.get());
    page->setGeometry(m_host->rect());
    page->show();

    QWidget* card = Child(page, "widget_show");
    // The card keeps at least this height even when it has no rows.
    QVERIFY(card->height() >= 165);
    QStringList found;
    QStringList texts;
    int separators = 0;
    // Each row is a nested layout with the name label at index 0 and the switch at index 2, and a
    // separator frame sits between rows. So two rows give one separator, and n rows give n - 1.
    if (card->layout() != nullptr) {
        for (int i = 0; i < card->layout()->count(); ++i) {
            QLayoutItem* item = card->layout()->itemAt(i);
            if (item->layout() != nullptr) {
                texts << qobject_cast<QLabel*>(item->layout()->itemAt(0)->widget())->text();
                found << item->layout()->itemAt(2)->widget()->objectName();
            } else if (qobject_cast<QFrame*>(item->widget()) != nullptr) {
                ++separators;
            }
        }
    }
    QCOMPARE(found, rows);
    QCOMPARE(texts, names);
    QCOMPARE(separators, rows.isEmpty() ? 0 : rows.size() - 1);
    // With no rows the card gets no layout at all.
    QCOMPARE(card->layout() == nullptr, rows.isEmpty());
    for (const QString& row : rows) {
        const bool on = row != "lblstate_1";
        QCOMPARE(page->findChild<QPushButton*>(row)->styleSheet(),
                 on ? QStringLiteral("image: url(:/img/drawable-xhdpi/open.png);border:0px;")
                    : QStringLiteral("image: url(:/img/drawable-xhdpi/close.png);border:0px;"));
    }
}

void TestSettingsPages::sensingSwitchFlipsFlag()
{
    sensorTypeList = {5, 1};
    auto* page = new Device_Sensorlst(m_host.get());
    page->setGeometry(m_host->rect());
    page->show();
    // Each switch is named lblstate_ followed by its type number.
    auto* toggle = page->findChild<QPushButton*>("lblstate_5");
    QVERIFY(toggle != nullptr);

    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(KzPageTest::waitForToast(m_host.get()), QStringLiteral("Device sensor turned off"));
    QCOMPARE(toggle->styleSheet(), QStringLiteral("image: url(:/img/drawable-xhdpi/close.png);border:0px;"));
    // The second flip below restores all six flags to true.
    QCOMPARE(sensorTypeEnabled, (QVector<bool>{true, true, true, true, false, true}));
    KzPageTest::closeToasts(m_host.get());

    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(KzPageTest::waitForToast(m_host.get()), QStringLiteral("Device sensor turned on"));
    QCOMPARE(toggle->styleSheet(), QStringLiteral("image: url(:/img/drawable-xhdpi/open.png);border:0px;"));
    QCOMPARE(sensorTypeEnabled, QVector<bool>(6, true));
    KzPageTest::closeToasts(m_host.get());

    // A switch renamed to a type outside 1 to 6 changes nothing and shows nothing.
    toggle->setObjectName("lblstate_9");
    QTest::mouseClick(toggle, Qt::LeftButton);
    QTest::qWait(50);
    QVERIFY(KzPageTest::latestToast(m_host.get()) == nullptr);
    QCOMPARE(sensorTypeEnabled, QVector<bool>(6, true));
    QCOMPARE(m_station->RequestCount(), size_t{0}); // a display filter only
}

// Through the main window: the settings button, "Sensing quantity", the switch of type 5 off,
// back to the main window, whose reload marks the card "not connected" and whose card click
// refuses the type's page ("Device not turned on"). The main window runs in Chinese.
void TestSettingsPages::sensingSwitchHidesCardAndPage()
{
    // The main window is its own top-level widget, so the host is not needed here.
    m_host.reset();
    // The station reports live data for types 2 and 5, which gives the two cards below.
    m_station->ModifyState([](KzStationState& state) { state.live = KzStationState::DefaultLive({2, 5}); });
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    connectSensor();
    // loadSensorinfo fills the list from the connected sensor; without it the list would not hold
    // the two cards.
    window.loadSensorinfo();
    auto* list = window.findChild<QListWidget*>("listWidget");
    QCOMPARE(list->count(), 2);

    QTest::mouseClick(Child(&window, "pbt_setup"), Qt::LeftButton);
    auto* menu = window.findChild<Device_Setup*>();
    QVERIFY(menu != nullptr);
    QTest::mouseClick(Child(menu, "pbt_sensorlst"), Qt::LeftButton);
    auto* page = menu->findChild<Device_Sensorlst*>();
    QVERIFY(page != nullptr);
    QTest::mouseClick(page->findChild<QPushButton*>("lblstate_5"), Qt::LeftButton);
    // The main window installed the Chinese catalogue.
    QCOMPARE(KzPageTest::waitForToast(&window), QString::fromUtf8("设备传感器已关闭"));
    KzPageTest::closeToasts(&window);
    // The first return closes the page, and the second closes the menu; once the menu is gone the
    // main window reloads its cards.
    QTest::mouseClick(Child(page, "pbt_return"), Qt::LeftButton);
    QPointer<QWidget> menuWatch = menu;
    QTest::mouseClick(Child(menu, "pbt_return"), Qt::LeftButton);
    QTRY_VERIFY(menuWatch == nullptr);

    QListWidgetItem* card5 = nullptr;
    QCOMPARE(list->count(), 2);
    for (int i = 0; i < list->count(); ++i) {
        QWidget* card = list->itemWidget(list->item(i));
        // Each card lays out in a grid, and the status text sits in row 0, column 1.
        auto* status = qobject_cast<QLabel*>(qobject_cast<QGridLayout*>(card->layout())->itemAtPosition(0, 1)->widget());
        const bool five = card->objectName() == "WContainer_5";
        QCOMPARE(status->text(), five ? QString::fromUtf8("未连接") : QString::fromUtf8("已连接"));
        if (five)
            card5 = list->item(i);
    }
    QVERIFY(card5 != nullptr);
    const QPoint centre = list->visualItemRect(card5).center();
    // The click is sent to the viewport, at the card's centre in viewport coordinates, as a user's
    // tap would be.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(KzPageTest::waitForToast(&window), QString::fromUtf8("设备未打开"));
    // A refused card leaves no page named Device_Sensorinfo in the window.
    QVERIFY(window.findChild<QWidget*>("Device_Sensorinfo") == nullptr);
}

QTEST_MAIN(TestSettingsPages)
#include "test_settings_pages.moc"
