/*
 * Runs the sensor protocol page: the two marks hold the selection in their style sheets, the mark
 * slots move it, and OK reads it back to pick the protocol sent through the shared sensor object,
 * then shows the result as a toast.
 */
#include "device_agreement.h"
#include "ui_device_agreement.h"

#include "KzResult.h"
#include "KzSensor.h"
#include "globals.h"
#include "toast.h"

#include <QPushButton>

namespace {

// The marks' two looks; the look is the selection.
const char* const kSelected = "image: url(:/img/select.png);border:0px;";
const char* const kUnselected = "image: url(:/img/unselect.png);border:0px;";

bool IsSelected(const QPushButton* mark)
{
    // Only the exact selected style sheet counts; any other text reads as unselected.
    return mark->styleSheet() == QLatin1String(kSelected);
}

// Moves the selection to `clicked` from `other`; a click on the selected mark changes nothing.
void Select(QPushButton* clicked, QPushButton* other)
{
    if (clicked->styleSheet() != QLatin1String(kUnselected))
        return;
    other->setStyleSheet(QLatin1String(kUnselected));
    clicked->setStyleSheet(QLatin1String(kSelected));
}

} // namespace

Device_Agreement::Device_Agreement(QWidget* parent) : QWidget(parent), ui(new Ui_Device_Agreement)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    // Closing the page through the return button therefore also deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint);
    ui->widget_3->setStyleSheet(QStringLiteral("QWidget#widget_3{border:0px;border-image: url(:/img/bg.png);}"));
}

Device_Agreement::~Device_Agreement()
{
    delete ui;
}

void Device_Agreement::on_pbt_return_clicked()
{
    close();
}

void Device_Agreement::on_push_ok_clicked()
{
    // Without a sensor object the click does nothing, not even a toast.
    if (m_kzSensor == nullptr)
        return;
    int protocol = 0;
    if (IsSelected(ui->pbt_agreement_kzela))
        protocol = kProtocolVuDo;
    else if (IsSelected(ui->pbt_agreement_kzmx))
        protocol = kProtocolRaDo;
    else
        return; // no row selected: nothing to send
    // Any result other than Ok, including a transport failure, shows the error tip.
    const int result = m_kzSensor->SetSensorProtocol(protocol);
    Toast::showTip(result == KzResult::Ok ? tr("Device set protocol ok") : tr("Device set protocol error"), this);
}

void Device_Agreement::on_pbt_agreement_kzela_clicked()
{
    Select(ui->pbt_agreement_kzela, ui->pbt_agreement_kzmx);
}

void Device_Agreement::on_pbt_agreement_kzmx_clicked()
{
    Select(ui->pbt_agreement_kzmx, ui->pbt_agreement_kzela);
}

void Device_Agreement::loadAgreement() {}
