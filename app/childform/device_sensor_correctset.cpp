#include "device_sensor_correctset.h"
#include "ui_device_sensor_correctset.h"

#include "globals.h"

#include <QColor>
#include <QPainter>

Device_Sensor_correctset::Device_Sensor_correctset(int value, QWidget* parent)
    : QWidget(parent), ui(new Ui_Device_Sensor_correctset), m_parent(nullptr), m_value(0)
{
    ui->setupUi(this);
    m_value = value;
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->lineEdit->setText(QString::number(m_value, 10));
    m_parent = parent;
}

Device_Sensor_correctset::~Device_Sensor_correctset()
{
    delete ui;
}

void Device_Sensor_correctset::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 128));
}

void Device_Sensor_correctset::on_ptb_cancel_clicked()
{
    close();
}

// With a sensor connected, A is kept as a whole number (a text that is not one reads as 0). It is
// not a Modbus address: the sensor object's m_modbusAddress, which the Modbus page sends, stays as
// it is. B is not read.
void Device_Sensor_correctset::on_ptb_ok_clicked()
{
    if (m_kzSensor != nullptr)
        m_value = ui->lineEdit->text().toInt(nullptr, 10);
    close();
}
