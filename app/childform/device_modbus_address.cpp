/*
 * Shows the Modbus address popup. The constructor puts the given address into the line edit, and
 * paintEvent darkens the popup's whole area. Ok stores the typed number in the connected sensor
 * object's m_modbusAddress and then closes; with no sensor object, Ok only closes. The popup
 * deletes itself on close.
 */
#include "device_modbus_address.h"
#include "ui_device_modbus_address.h"

#include "KzSensor.h"
#include "globals.h"

#include <QColor>
#include <QPainter>

Device_Modbus_address::Device_Modbus_address(int address, QWidget* parent)
    : QWidget(parent), ui(new Ui_Device_Modbus_address), m_address(address)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->lineEdit->setText(QString::number(m_address, 10));
}

Device_Modbus_address::~Device_Modbus_address()
{
    delete ui;
}

void Device_Modbus_address::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 128));
}

void Device_Modbus_address::on_ptb_cancel_clicked()
{
    close();
}

// Whatever the text converts to is kept (not a number: 0); the Modbus page decides what it sends.
void Device_Modbus_address::on_ptb_ok_clicked()
{
    if (m_kzSensor != nullptr) {
        m_address = ui->lineEdit->text().toInt(nullptr, 10);
        m_kzSensor->m_modbusAddress = m_address;
    }
    close();
}
