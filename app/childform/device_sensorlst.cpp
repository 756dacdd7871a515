/*
 * Builds a frameless, application-modal page, deleted when closed, that lists each sensor type of
 * the connected sensor having a display flag. Each row holds the type's name and a switch button
 * whose picture shows that type's flag in sensorTypeEnabled. A click reads the type back from the
 * button's object name, flips the flag through FlipDisplayFlag and shows a toast with the new
 * state.
 */
#include "device_sensorlst.h"
#include "ui_device_sensorlst.h"

#include "KzString.h"
#include "globals.h"
#include "listrows.h"
#include "toast.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each switch is named "lblstate_<type>", for example "lblstate_3" for type 3, so the click
// handler can recover the type from the sender alone.
const char* const kSwitchPrefix = "lblstate";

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
        if (HasDisplayFlag(type))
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
        // The flag table is indexed from 0, so type 1 reads entry 0.
        button->setStyleSheet(QLatin1String(sensorTypeEnabled.at(type - 1) ? kSwitchOnStyle : kSwitchOffStyle));
        connect(button, &QPushButton::clicked, this, &Device_Sensorlst::on_state_clicked);

        AddLabelButtonRow(list, name, button);
        if (i != types.size() - 1)
            list->addWidget(NewRowSeparator());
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
    const int type = SwitchButtonType(sender(), kSwitchPrefix);
    // A type read as 0 from the sender's name is ignored.
    if (type == 0)
        return;
    // The toast follows the flag's new value as returned by FlipDisplayFlag.
    if (FlipDisplayFlag(qobject_cast<QPushButton*>(sender()), type))
        Toast::showTip(tr("Device sensor turned on"), this);
    else
        Toast::showTip(tr("Device sensor turned off"), this);
}
