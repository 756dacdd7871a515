// The password dialog on its own, over a plain opener, against the simulated station: clearing
// the communication password (mode 0), verifying it (mode 1), Cancel, the eye, OK without a
// connected sensor, and the keyboard in the password field.

#include "KzPageTest.h"
#include "KzStationSensor.h"

#include "KzSensor.h"
#include "KzStation.h"
#include "device_clearpass.h"
#include "globals.h"
#include "startup.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestClearpass : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void title_data();
    void title();
    void eye();

    void ok_data();
    void ok();
    void okWithoutSensor_data();
    void okWithoutSensor();
    void cancel();
    void keyboardInTheField_data();
    void keyboardInTheField();

private:
    // An opener 400 x 848 with the dialog over it; a station with the password `stationPassword`.
    Device_Clearpass* open(int mode, const std::string& stationPassword);
    void type(const QString& text);
    // Types through the opener's window, as the platform delivers keys (to the focus widget).
    void typeIntoWindow(const QString& text);
    // Clicks a button of the dialog through the window (the click also takes the focus).
    void clickThroughWindow(const char* button);

    std::unique_ptr<QWidget> m_opener;
    std::unique_ptr<KzStation> m_station;
    Device_Clearpass* m_dialog = nullptr;
};

void TestClearpass::initTestCase()
{
    KzPageTest::init();
    QVERIFY(InstallLanguage()); // the program's Chinese catalogue
}

void TestClearpass::cleanup()
{
    m_opener.reset();
    m_dialog = nullptr;
    ClearConnectedSensor();
    m_station.reset();
}

Device_Clearpass* TestClearpass::open(int mode, const std::string& stationPassword)
{
    KzStationConfig config;
    config.state.password = stationPassword;
    m_station = std::make_unique<KzStation>(config);
    m_station->Start();
    m_opener = std::make_unique<QWidget>();
    m_opener->resize(400, 848);
    m_opener->show();
    QApplication::setActiveWindow(m_opener.get());
    if (!QTest::qWaitForWindowActive(m_opener.get()))
        qWarning("the opener did not become the active window");
    m_dialog = new Device_Clearpass(mode, m_opener.get());
    m_dialog->setGeometry(m_opener->rect());
    m_dialog->show();
    return m_dialog;
}

void TestClearpass::type(const QString& text)
{
    auto* edit = m_dialog->findChild<QLineEdit*>("lineEdit_pass");
    edit->clear();
    QTest::keyClicks(edit, text);
}

void TestClearpass::typeIntoWindow(const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(m_opener->windowHandle(), c.toLatin1());
}

void TestClearpass::clickThroughWindow(const char* button)
{
    auto* target = m_dialog->findChild<QPushButton*>(button);
    QTest::mouseClick(m_opener->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      target->mapTo(m_opener.get(), target->rect().center()));
}

void TestClearpass::title_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::newRow("0: clear") << 0 << "清除密码";
    QTest::newRow("1: verify") << 1 << "密码管理";
    QTest::newRow("2: verify") << 2 << "密码管理";
}

void TestClearpass::title()
{
    QFETCH(int, mode);
    QFETCH(QString, title);
    open(mode, std::string());
    QCOMPARE(m_dialog->findChild<QLabel*>("label_clear")->text(), title);
    QCOMPARE(m_dialog->findChild<QLineEdit*>("lineEdit_pass")->placeholderText(), QString("请输入通信密码"));
    QCOMPARE(m_dialog->findChild<QPushButton*>("ptb_cancel")->text(), QString("取消"));
    QCOMPARE(m_dialog->findChild<QPushButton*>("ptb_ok")->text(), QString("确定"));
    QVERIFY(m_dialog->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(m_dialog->windowModality(), Qt::ApplicationModal);
    QVERIFY(!m_dialog->isWindow());
}

void TestClearpass::eye()
{
    open(1, std::string());
    auto* edit = m_dialog->findChild<QLineEdit*>("lineEdit_pass");
    auto* look = m_dialog->findChild<QPushButton*>("ptb_look");
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QTest::mouseClick(look, Qt::LeftButton);
    QCOMPARE(edit->echoMode(), QLineEdit::Normal);
    QCOMPARE(look->styleSheet(), QString("image: url(:/img/drawable-xhdpi/show.png);border:0px;"));
    QTest::mouseClick(look, Qt::LeftButton);
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QCOMPARE(look->styleSheet(), QString("image: url(:/img/drawable-xhdpi/hide.png);border:0px;"));
}

void TestClearpass::ok_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("toast");

    QTest::newRow("clear, right password") << 0 << "123456" << true << "设备清除密码成功";
    QTest::newRow("clear, wrong password") << 0 << "999999" << false << "设备清除密码错误";
    QTest::newRow("clear, empty field") << 0 << "" << false << "设备清除密码错误";
    QTest::newRow("verify, right password") << 1 << "123456" << true << "密码验证成功";
    QTest::newRow("verify, wrong password") << 1 << "999999" << false << "密码验证失败";
    QTest::newRow("verify, empty field") << 1 << "" << false << "密码验证失败";
}

void TestClearpass::ok()
{
    QFETCH(int, mode);
    QFETCH(QString, typed);
    QFETCH(bool, success);
    QFETCH(QString, toast);

    open(mode, "123456");
    ReplaceConnectedSensor(KzPageTest::NewStationSensor(*m_station));
    if (mode == 0)
        m_kzSensor->SetPassword(L"123456", false); // the delete is keyed with the current one
    QSignalSpy closed(m_dialog, &Device_Clearpass::setclose);
    QPointer<Device_Clearpass> watch(m_dialog);
    sensorDataTypes = {9};

    type(typed);
    const size_t requests = m_station->RequestCount();
    QTest::mouseClick(m_dialog->findChild<QPushButton*>("ptb_ok"), Qt::LeftButton);
    QVERIFY(m_station->RequestCount() > requests); // also an empty password goes to the device

    // The toast shows on the opener, so it outlives the dialog.
    QCOMPARE(KzPageTest::latestToastText(m_opener.get()), toast);
    QVERIFY(m_kzSensor != nullptr);
    if (success) {
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.at(0).at(0).toInt(), 0);
        QTRY_VERIFY(watch.isNull());
    } else {
        QCOMPARE(closed.count(), 0);
        QVERIFY(watch && watch->isVisible());
    }

    if (mode == 0) {
        // On success no password is left, on the device and in the sensor.
        QCOMPARE(m_station->State().password.empty(), success);
        QCOMPARE(m_kzSensor->GetPassword().empty(), success);
    } else {
        // The typed password stays the sensor's key whatever the read gave.
        QVERIFY(m_kzSensor->GetPassword() == typed.toStdWString());
        QCOMPARE(sensorDataTypes.empty(), !success);
        if (success)
            QCOMPARE(sensorDataTypes.size(), size_t(6));
    }
}

void TestClearpass::okWithoutSensor_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("clear") << 0;
    QTest::newRow("verify") << 1;
}

void TestClearpass::okWithoutSensor()
{
    QFETCH(int, mode);
    open(mode, "123456");
    QSignalSpy closed(m_dialog, &Device_Clearpass::setclose);
    type("123456");
    QTest::mouseClick(m_dialog->findChild<QPushButton*>("ptb_ok"), Qt::LeftButton);
    QVERIFY(KzPageTest::latestToast(m_opener.get()) == nullptr);
    QCOMPARE(closed.count(), 0);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_station->RequestCount(), size_t(0));
}

void TestClearpass::cancel()
{
    open(1, "123456");
    ReplaceConnectedSensor(KzPageTest::NewStationSensor(*m_station));
    QSignalSpy closed(m_dialog, &Device_Clearpass::setclose);
    QPointer<Device_Clearpass> watch(m_dialog);
    QTest::mouseClick(m_dialog->findChild<QPushButton*>("ptb_cancel"), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.at(0).at(0).toInt(), 1);
    QTRY_VERIFY(watch.isNull());
    // The dialog itself leaves the sensor alone; its opener decides (the main window drops it).
    QVERIFY(m_kzSensor != nullptr);
    QCOMPARE(m_station->RequestCount(), size_t(0));
}

void TestClearpass::keyboardInTheField_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("success");
    QTest::newRow("clear") << 0 << "设备清除密码错误" << "设备清除密码成功";
    QTest::newRow("verify") << 1 << "密码验证失败" << "密码验证成功";
}

void TestClearpass::keyboardInTheField()
{
    QFETCH(int, mode);
    QFETCH(QString, refusal);
    QFETCH(QString, success);

    open(mode, "123456");
    QVERIFY(m_opener->isActiveWindow());
    ReplaceConnectedSensor(KzPageTest::NewStationSensor(*m_station));
    if (mode == 0)
        m_kzSensor->SetPassword(L"123456", false);
    auto* edit = m_dialog->findChild<QLineEdit*>("lineEdit_pass");
    QPointer<Device_Clearpass> watch(m_dialog);

    // Typed as soon as the dialog shows: into the field.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
    typeIntoWindow("999999");
    QCOMPARE(edit->text(), QString("999999"));

    // Refused: once its toast has gone, the field has the keyboard again, the refused text in
    // place and selected, so that typing replaces it.
    clickThroughWindow("ptb_ok");
    QCOMPARE(KzPageTest::latestToastText(m_opener.get()), refusal);
    KzPageTest::closeToasts(m_opener.get());
    QVERIFY(watch && watch->isVisible());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
    QCOMPARE(edit->text(), QString("999999"));
    QCOMPARE(edit->selectedText(), QString("999999"));
    typeIntoWindow("123456");
    QCOMPARE(edit->text(), QString("123456"));

    clickThroughWindow("ptb_ok");
    QCOMPARE(KzPageTest::latestToastText(m_opener.get()), success);
    QTRY_VERIFY(watch.isNull());
}

QTEST_MAIN(TestClearpass)
#include "test_clearpass.moc"
