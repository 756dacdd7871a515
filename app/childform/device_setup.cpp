/*
 * Builds the settings menu page and opens each entry's page over it. The constructor fixes the
 * first card's height and hides three entries with their separators. Every click slot goes through
 * openPage, which first calls requireSensor and, only when a sensor is connected, creates the page
 * as a child of the menu covering its whole area.
 */
#include "device_setup.h"
#include "ui_device_setup.h"

#include "device_agreement.h"
#include "device_firmupdate.h"
#include "device_modbus.h"
#include "device_sensor_correctlst.h"
#include "device_sensorlst.h"
#include "device_wifi.h"
#include "globals.h"
#include "toast.h"

namespace {
constexpr int kFirstCardHeight = 120; // the two shown rows of the first card and their separator
}

Device_Setup::Device_Setup(QWidget* parent) : QWidget(parent), ui(new Ui_Device_Setup)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    // A close() from on_pbt_return_clicked deletes the menu, and as Qt parent it takes any page
    // still open on it along.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint);
    ui->widget_3->setStyleSheet(QStringLiteral("QWidget#widget_3{border:0px;border-image: url(:/img/bg.png);}"));
    ui->widget->setMaximumHeight(kFirstCardHeight);
    ui->widget->setMinimumHeight(kFirstCardHeight);
    ui->pbt_agreement->hide();
    ui->line_4->hide();
    ui->pbt_correct->hide();
    ui->line->hide();
    ui->pbt_wifi->hide();
    ui->line_3->hide();
}

Device_Setup::~Device_Setup()
{
    delete ui;
}

bool Device_Setup::requireSensor()
{
    // m_kzSensor is null while no sensor is connected, so the tip is shown instead of a page.
    if (m_kzSensor != nullptr)
        return true;
    Toast::showTip(tr("Device not connected"), this);
    return false;
}

template <typename Page>
void Device_Setup::openPage()
{
    if (!requireSensor())
        return;
    // With the menu as parent and rect() in the menu's own coordinates, the page covers the menu
    // exactly.
    auto* page = new Page(this);
    page->setGeometry(rect());
    page->show();
}

void Device_Setup::on_pbt_return_clicked()
{
    close();
}

void Device_Setup::on_pbt_sensorlst_clicked()
{
    openPage<Device_Sensorlst>();
}

void Device_Setup::on_pbt_wifi_clicked()
{
    openPage<Device_Wifi>();
}

void Device_Setup::on_pbt_modbus_clicked()
{
    openPage<Device_Modbus>();
}

void Device_Setup::on_pbt_upgrade_clicked()
{
    openPage<Device_Firmupdate>();
}

void Device_Setup::on_pbt_agreement_clicked()
{
    openPage<Device_Agreement>();
}

void Device_Setup::on_pbt_correct_clicked()
{
    openPage<Device_Sensor_correctlst>();
}
