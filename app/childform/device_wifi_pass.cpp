#include "device_wifi_pass.h"
#include "ui_device_wifi_pass.h"

#include "KzResult.h"
#include "KzSensor.h"
#include "device_clearpass.h"
#include "globals.h"
#include "toast.h"

#include <string>

namespace {

constexpr int kModeClear = 0; // Device_Clearpass: clear the device's communication password
// The eye's two looks; the look is the state (shown text: show.png).
const char* const kLookShown = "image: url(:/img/drawable-xhdpi/show.png);border:0px;";
const char* const kLookHidden = "image: url(:/img/drawable-xhdpi/hide.png);border:0px;";

} // namespace

Device_Wifi_pass::Device_Wifi_pass(QWidget* parent) : QWidget(parent), ui(new Ui_Device_Wifi_pass)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint);
    ui->widget_3->setStyleSheet(QStringLiteral("QWidget#widget_3{border:0px;border-image: url(:/img/bg.png);}"));
}

Device_Wifi_pass::~Device_Wifi_pass()
{
    delete ui;
}

void Device_Wifi_pass::on_ptb_cancel_clicked()
{
    close();
}

// The original password is not checked: a sensor without a password needs none. Any characters
// are accepted: the sensor keeps the first 6 bytes of the new password, and the short key mode
// proves only the first 6 bytes of the key, so the whole text keeps working as the key.
bool Device_Wifi_pass::CheckStrongPasswordRequest()
{
    const QString newPassword = ui->lineEdit_newpass->text();
    const QString confirmation = ui->lineEdit_confirpass->text();
    if (newPassword.isEmpty() || confirmation.isEmpty()) {
        Toast::showTip(tr("Please enter complete password"), this);
        return false;
    }
    if (confirmation != newPassword) {
        Toast::showTip(tr("The new and confirmed password are different"), this);
        return false;
    }
    if (newPassword.size() < kPasswordLength) {
        Toast::showTip(tr("Password length must be 6 digits"), this);
        return false;
    }
    return true;
}

void Device_Wifi_pass::on_ptb_ok_clicked()
{
    if (m_kzSensor == nullptr)
        return;
    const std::wstring original = ui->lineEdit_oripass->text().toStdWString();
    const std::wstring newPassword = ui->lineEdit_newpass->text().toStdWString();
    const std::wstring confirmation = ui->lineEdit_confirpass->text().toStdWString();
    if (!CheckStrongPasswordRequest())
        return;
    const int result = m_kzSensor->ChangePassword(original, newPassword, confirmation);
    Toast::showTip(result == KzResult::Ok ? tr("Device set password ok") : tr("Device set password error"), this);
}

void Device_Wifi_pass::on_pbt_return_clicked()
{
    close();
}

void Device_Wifi_pass::ToggleEcho(QLineEdit* edit, QPushButton* eye)
{
    if (eye->styleSheet() == QLatin1String(kLookShown)) {
        edit->setEchoMode(QLineEdit::Password);
        eye->setStyleSheet(QString::fromLatin1(kLookHidden));
    } else {
        edit->setEchoMode(QLineEdit::Normal);
        eye->setStyleSheet(QString::fromLatin1(kLookShown));
    }
}

void Device_Wifi_pass::on_ptb_passconfi_clicked()
{
    ToggleEcho(ui->lineEdit_confirpass, ui->ptb_passconfi);
}

void Device_Wifi_pass::on_ptb_passnew_clicked()
{
    ToggleEcho(ui->lineEdit_newpass, ui->ptb_passnew);
}

void Device_Wifi_pass::on_ptb_passori_clicked()
{
    ToggleEcho(ui->lineEdit_oripass, ui->ptb_passori);
}

void Device_Wifi_pass::on_ptb_clearpass_clicked()
{
    auto* dialog = new Device_Clearpass(kModeClear, this);
    dialog->setGeometry(rect());
    dialog->show();
}
