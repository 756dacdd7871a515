#include "device_modbus.h"
#include "ui_device_modbus.h"

#include "KzSensor.h"
#include "device_modbus_address.h"
#include "device_modbus_baudrate.h"
#include "globals.h"
#include "toast.h"

#include <QEvent>

Device_Modbus::Device_Modbus(QWidget* parent) : QWidget(parent), ui(new Ui_Device_Modbus)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint);
    ui->widget_3->setStyleSheet(QStringLiteral("QWidget#widget_3{border:0px;border-image: url(:/img/bg.png);}"));
    ui->wd_address->installEventFilter(this);
    ui->wd_buadrate->installEventFilter(this);
    showValues();
}

Device_Modbus::~Device_Modbus()
{
    // A popup still open goes first, while the page can still take its destroyed().
    qDeleteAll(findChildren<Device_Modbus_address*>(QString(), Qt::FindDirectChildrenOnly));
    qDeleteAll(findChildren<Device_Modbus_baudrate*>(QString(), Qt::FindDirectChildrenOnly));
    delete ui;
}

void Device_Modbus::showAddressValue()
{
    if (m_kzSensor != nullptr)
        ui->label_6->setText(QString::number(m_kzSensor->m_modbusAddress, 10));
}

void Device_Modbus::showBaudrateValue()
{
    if (m_kzSensor != nullptr)
        ui->label_5->setText(QString::number(m_kzSensor->m_modbusBaudrate, 10));
}

void Device_Modbus::showValues()
{
    showAddressValue();
    showBaudrateValue();
}

// A release anywhere over a row (its labels leave mouse events to the row) opens that row's popup;
// the event itself goes on as if unseen.
bool Device_Modbus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == ui->wd_address)
            showAddress();
        else if (watched == ui->wd_buadrate)
            showBuad();
    }
    return QWidget::eventFilter(watched, event);
}

void Device_Modbus::on_pbt_return_clicked()
{
    close();
}

void Device_Modbus::showAddress()
{
    showValues();
    auto* popup = new Device_Modbus_address(ui->label_6->text().toInt(nullptr, 10), this);
    popup->setGeometry(rect());
    popup->show();
    // The popup writes its value into the sensor object before it goes.
    connect(popup, &QObject::destroyed, this, &Device_Modbus::showAddressValue);
}

void Device_Modbus::showBuad()
{
    showValues();
    auto* popup = new Device_Modbus_baudrate(ui->label_5->text().toInt(nullptr, 10), this);
    popup->setGeometry(rect());
    popup->show();
    connect(popup, &QObject::destroyed, this, &Device_Modbus::showBaudrateValue);
}

void Device_Modbus::on_push_ok_clicked()
{
    if (m_kzSensor == nullptr)
        return;
    const int address = m_kzSensor->m_modbusAddress;
    // The address goes out as one byte: an address outside the Modbus range would reach the
    // sensor as another (256 as 0, the broadcast address), so it is not sent.
    if (address < kMinAddress || address > kMaxAddress) {
        Toast::showTip(tr("Device set modbus error"), this);
        return;
    }
    const int result = m_kzSensor->SetSensorPara(address, m_kzSensor->m_modbusBaudrate);
    Toast::showTip(result == 0 ? tr("Device set modbus ok") : tr("Device set modbus error"), this);
}
