#include "device_setup.h"
#include "ui_device_setup.h"

#include "device_agreement.h"
#include "device_firmupdate.h"
#include "device_firmware.h"
#include "device_modbus.h"
#include "device_sensor_correctlst.h"
#include "device_sensorlst.h"
#include "device_wifi.h"
#include "globals.h"
#include "toast.h"

namespace {
constexpr int kFirstCardHeight = 120;    // the two shown rows of the first card and their separator
constexpr int kFullFirstCardHeight = 250; // all four rows of the first card (the form's height)
constexpr int kCloudRowHeight = 51;        // one more row: separator, button and their spacing
}

Device_Setup::Device_Setup(QWidget* parent) : QWidget(parent), ui(new Ui_Device_Setup)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint);
    ui->widget_3->setStyleSheet(QStringLiteral("QWidget#widget_3{border:0px;border-image: url(:/img/bg.png);}"));
    if (allSettingsShown) {
        // Every row shows: the cards take the height of all their rows, and the spacer below them
        // gives up its preferred height so that the page's layout does not squeeze the cards.
        addCloudEntry();
        ui->widget->setFixedHeight(kFullFirstCardHeight + kCloudRowHeight);
        ui->widget_2->setFixedHeight(ui->widget_2->maximumHeight());
        ui->verticalSpacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
        return;
    }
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

// The entry of the cloud firmware page: a row like "Firmware Maintenance", after it, with a
// separator like the others.
void Device_Setup::addCloudEntry()
{
    auto* line = new QFrame(ui->widget);
    line->setObjectName(QStringLiteral("line_cloud"));
    line->setFrameShape(ui->line->frameShape());
    line->setFrameShadow(ui->line->frameShadow());
    line->setFixedHeight(ui->line->maximumHeight());
    line->setStyleSheet(ui->line->styleSheet());

    auto* button = new QPushButton(tr("Cloud firmware"), ui->widget);
    button->setObjectName(QStringLiteral("pbt_cloud"));
    button->setFixedHeight(ui->pbt_upgrade->maximumHeight());
    button->setFont(ui->pbt_upgrade->font());
    button->setLayoutDirection(ui->pbt_upgrade->layoutDirection());
    button->setStyleSheet(ui->pbt_upgrade->styleSheet());
    connect(button, &QPushButton::clicked, this, [this]() { openPage<Device_Firmware>(); });

    ui->verticalLayout->addWidget(line);
    ui->verticalLayout->addWidget(button);
}

bool Device_Setup::requireSensor()
{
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
