/*
 * Implements the Wi-Fi submenu. Each entry creates a new page as a child that covers this page, so
 * every opening starts fresh.
 */
#include "device_wifi.h"
#include "ui_device_wifi.h"

#include "device_wifi_pass.h"
#include "device_wifi_setup.h"

Device_Wifi::Device_Wifi(QWidget* parent) : QWidget(parent), ui(new Ui_Device_Wifi)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint);
    ui->widget_3->setStyleSheet(QStringLiteral("QWidget#widget_3{border:0px;border-image: url(:/img/bg.png);}"));
}

Device_Wifi::~Device_Wifi()
{
    delete ui;
}

void Device_Wifi::on_pbt_return_clicked()
{
    close();
}

void Device_Wifi::on_pbt_setup_clicked()
{
    auto* page = new Device_Wifi_setup(this);
    page->setGeometry(rect());
    page->show();
}

void Device_Wifi::on_pbt_password_clicked()
{
    // No sensor check here: the password page returns from OK itself while m_kzSensor is null.
    auto* page = new Device_Wifi_pass(this);
    page->setGeometry(rect());
    page->show();
}
