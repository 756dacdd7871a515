#include "device_sensor_correctlst.h"
#include "ui_device_sensor_correctlst.h"

#include "KzString.h"
#include "globals.h"
#include "listrows.h"
#include "toast.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kButtonPrefix = "lblstate";
// The row button looks like an entry of the settings menu: text on the left, arrow on the right.
const char* const kRowButton =
    "QPushButton{font-family :\"Droid Sans Fallback\";font-size: 16px;"
    "background-image: url(:/img/drawable-mdpi/enter.png);border: 0px;"
    "background-repeat: no-repeat;background-origin: content;background-position: right;"
    "border: none;background-color: rgb(255, 255, 255);color: rgb(0, 0, 0);"
    "text-align: left;padding-left: 0px;padding-right: 0px;}";

} // namespace

Device_Sensor_correctlst::Device_Sensor_correctlst(QWidget* parent)
    : QWidget(parent), ui(new Ui_Device_Sensor_correctlst)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint);
    ui->widget_3->setStyleSheet(QStringLiteral("QWidget#widget_3{border:0px;border-image: url(:/img/bg.png);}"));
    intSensorshowlst();
}

Device_Sensor_correctlst::~Device_Sensor_correctlst()
{
    delete ui;
}

// One row per value of each listed type, in list order, with a separator after every row but the
// last value of the last listed type. A type outside 1 to 6 has no values and adds no row.
void Device_Sensor_correctlst::intSensorshowlst()
{
    if (sensorTypeList.isEmpty())
        return;

    auto* list = new QVBoxLayout();
    for (int i = 0; i < sensorTypeList.size(); ++i) {
        const int type = sensorTypeList.at(i);
        const int count = ItemCount(type);
        for (int j = 0; j < count; ++j) {
            auto* label = new QLabel(ItemLabel(type, j));
            label->setMinimumHeight(45);
            label->setStyleSheet(QStringLiteral("QLabel{font-family :\"Droid Sans Fallback\";font-size: 16px;color: #000000;}"));

            auto* button = new QPushButton();
            button->setObjectName(QStringLiteral("%1_%2_%3").arg(QLatin1String(kButtonPrefix)).arg(type).arg(j));
            button->setFixedSize(100, 45);
            button->setText(QStringLiteral("A:1 B:0"));
            button->setStyleSheet(QLatin1String(kRowButton));
            connect(button, &QPushButton::clicked, this, &Device_Sensor_correctlst::on_state_clicked);

            AddLabelButtonRow(list, label, button);
            if (i != sensorTypeList.size() - 1 || j != count - 1)
                list->addWidget(NewRowSeparator());
        }
    }
    list->setContentsMargins(9, 9, 9, 9);
    list->setSpacing(6);
    ui->widget_show->setLayout(list);
}

void Device_Sensor_correctlst::on_pbt_return_clicked()
{
    close();
}

// The button's name is "lblstate_<type>_<index>"; the index is not used.
void Device_Sensor_correctlst::on_state_clicked()
{
    const int type = SwitchButtonType(sender(), kButtonPrefix);
    if (type == 0)
        return;
    if (FlipDisplayFlag(qobject_cast<QPushButton*>(sender()), type))
        Toast::showTip(tr("Device sensor turned on"), this);
    else
        Toast::showTip(tr("Device sensor turned off"), this);
}
