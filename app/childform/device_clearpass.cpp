#include "device_clearpass.h"
#include "ui_device_clearpass.h"

#include "KzResult.h"
#include "KzSensor.h"
#include "globals.h"
#include "toast.h"

#include <QColor>
#include <QPainter>

#include <string>

namespace {

constexpr int kModeClear = 0;
// The eye's two looks; the look is the state (shown text: show.png).
const char* const kLookShown = "image: url(:/img/drawable-xhdpi/show.png);border:0px;";
const char* const kLookHidden = "image: url(:/img/drawable-xhdpi/hide.png);border:0px;";

} // namespace

Device_Clearpass::Device_Clearpass(int mode, QWidget* parent)
    : QWidget(parent), ui(new Ui_Device_Clearpass), m_parent(parent), m_mode(mode)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->label_clear->setText(m_mode == kModeClear ? tr("Clear password") : tr("Password"));
    // The keyboard goes to the password field whenever the dialog is given the focus.
    setFocusProxy(ui->lineEdit_pass);
}

Device_Clearpass::~Device_Clearpass()
{
    delete ui;
}

void Device_Clearpass::on_ptb_cancel_clicked()
{
    emit setclose(1);
    close();
}

void Device_Clearpass::on_ptb_ok_clicked()
{
    if (m_kzSensor == nullptr)
        return;
    const std::wstring password = ui->lineEdit_pass->text().toStdWString();

    if (m_mode == kModeClear) {
        if (m_kzSensor->DeletePassword(password) == KzResult::Ok) {
            Toast::showTip(tr("Device clear password ok"), m_parent);
            emit setclose(0);
            close();
        } else {
            Toast::showTip(tr("Device clear password error"), m_parent);
            retypePassword();
        }
        return;
    }

    // The typed password becomes the sensor's key, whatever the read gives.
    m_kzSensor->SetPassword(password, false);
    sensorDataByType.clear();
    sensorDataTypes.clear();
    sensorDataValues.clear();
    int address = 1;
    if (m_kzSensor->ReadSensorData(sensorDataTypes, sensorDataValues, &address) == KzResult::Ok) {
        Toast::showTip(tr("Password verification successful"), m_parent);
        emit setclose(0);
        close();
    } else {
        Toast::showTip(tr("Password verification failed"), m_parent);
        retypePassword();
    }
}

void Device_Clearpass::retypePassword()
{
    // After the toast has shown (it takes the focus while it lasts): the field gets the keyboard
    // back with the refused text in place and selected, so that typing replaces it.
    ui->lineEdit_pass->setFocus(Qt::OtherFocusReason);
    ui->lineEdit_pass->selectAll();
}

void Device_Clearpass::on_ptb_look_clicked()
{
    if (ui->ptb_look->styleSheet() == QLatin1String(kLookShown)) {
        ui->lineEdit_pass->setEchoMode(QLineEdit::Password);
        ui->ptb_look->setStyleSheet(QString::fromLatin1(kLookHidden));
    } else {
        ui->lineEdit_pass->setEchoMode(QLineEdit::Normal);
        ui->ptb_look->setStyleSheet(QString::fromLatin1(kLookShown));
    }
}

void Device_Clearpass::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 128));
}
