#include "device_sensorlst.h"
#include "ui_device_sensorlst.h"

#include "KzString.h"
#include "globals.h"
#include "toast.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringList>
#include <QVBoxLayout>

namespace {

const char* const kSwitchOn = "image: url(:/img/drawable-xhdpi/open.png);border:0px;";
const char* const kSwitchOff = "image: url(:/img/drawable-xhdpi/close.png);border:0px;";
const char* const kSwitchPrefix = "lblstate";

// The six sensor types have a name and a display flag; no other type does.
bool IsKnownType(int type)
{
    return type >= 1 && type <= 6 && type <= sensorTypeEnabled.size();
}

} // namespace

Device_Sensorlst::Device_Sensorlst(QWidget* parent) : QWidget(parent), ui(new Ui_Device_Sensorlst)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint);
    ui->widget_3->setStyleSheet(QStringLiteral("QWidget#widget_3{border:0px;border-image: url(:/img/bg.png);}"));
    intSensorshowlst();
}

Device_Sensorlst::~Device_Sensorlst()
{
    delete ui;
}

// One row per listed type, in list order, with a separator between rows. A listed type outside
// 1 to 6 has neither name nor flag and gets no row.
void Device_Sensorlst::intSensorshowlst()
{
    QVector<int> types;
    for (int type : sensorTypeList) {
        if (IsKnownType(type))
            types.append(type);
    }
    if (types.isEmpty())
        return;

    auto* list = new QVBoxLayout();
    for (int i = 0; i < types.size(); ++i) {
        const int type = types.at(i);

        auto* name = new QLabel(m_kzString->typeName(type - 1));
        name->setMinimumHeight(45);
        name->setStyleSheet(QStringLiteral("QLabel{font-family :\"Droid Sans Fallback\";font-size: 14px;color: #000000;}"));

        auto* button = new QPushButton();
        button->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(kSwitchPrefix)).arg(type));
        button->setFixedSize(45, 45);
        button->setStyleSheet(QLatin1String(sensorTypeEnabled.at(type - 1) ? kSwitchOn : kSwitchOff));
        connect(button, &QPushButton::clicked, this, &Device_Sensorlst::on_state_clicked);

        auto* row = new QHBoxLayout();
        row->addWidget(name);
        row->addItem(new QSpacerItem(50, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
        row->addWidget(button);
        list->addLayout(row);

        if (i != types.size() - 1) {
            auto* separator = new QFrame();
            separator->setFrameShape(QFrame::HLine);
            separator->setFrameShadow(QFrame::Sunken);
            separator->setMinimumSize(0, 1);
            separator->setMaximumHeight(1);
            separator->setStyleSheet(QStringLiteral("background-color: rgb(211, 222, 239); border-radius: 0px;"));
            list->addWidget(separator);
        }
    }
    list->setContentsMargins(9, 9, 9, 9);
    list->setSpacing(6);
    ui->widget_show->setLayout(list);
}

void Device_Sensorlst::on_pbt_return_clicked()
{
    close();
}

void Device_Sensorlst::on_state_clicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (button == nullptr)
        return;
    const QStringList parts = button->objectName().split(QLatin1Char('_'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() < 2 || parts.at(0) != QLatin1String(kSwitchPrefix))
        return;
    bool ok = false;
    const int type = parts.at(1).toInt(&ok, 10);
    if (!ok || !IsKnownType(type))
        return;

    const bool enabled = sensorTypeEnabled.at(type - 1);
    if (enabled) {
        button->setStyleSheet(QLatin1String(kSwitchOff));
        Toast::showTip(tr("Device sensor turned off"), this);
    } else {
        button->setStyleSheet(QLatin1String(kSwitchOn));
        Toast::showTip(tr("Device sensor turned on"), this);
    }
    sensorTypeEnabled[type - 1] = !enabled;
}
