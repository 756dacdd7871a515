#include "device_wifi_setup.h"
#include "ui_device_wifi_setup.h"

#include "KzResult.h"
#include "KzSensor.h"
#include "globals.h"
#include "toast.h"

namespace {

// The eye's two looks; the look is the state (shown text: show.png).
const char* const kLookShown = "image: url(:/img/drawable-xhdpi/show.png);border:0px;";
const char* const kLookHidden = "image: url(:/img/drawable-xhdpi/hide.png);border:0px;";

} // namespace

Device_Wifi_setup::Device_Wifi_setup(QWidget* parent) : QWidget(parent), ui(new Ui_Device_Wifi_setup)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint);
    ui->widget_3->setStyleSheet(QStringLiteral("QWidget#widget_3{border:0px;border-image: url(:/img/bg.png);}"));
    m_vecDuration.append(15);
    m_vecDuration.append(30);
}

Device_Wifi_setup::~Device_Wifi_setup()
{
    delete ui;
}

void Device_Wifi_setup::on_pbt_return_clicked()
{
    close();
}

void Device_Wifi_setup::on_ptb_wifipass_clicked()
{
    if (ui->ptb_wifipass->styleSheet() == QLatin1String(kLookShown)) {
        ui->lineEdit_pass->setEchoMode(QLineEdit::Password);
        ui->ptb_wifipass->setStyleSheet(QString::fromLatin1(kLookHidden));
    } else {
        ui->lineEdit_pass->setEchoMode(QLineEdit::Normal);
        ui->ptb_wifipass->setStyleSheet(QString::fromLatin1(kLookShown));
    }
}

// The name is written as typed (blanks kept) but must not be blank; the password has 8 to 16
// characters (the edit takes at most 16, which never exceed the 62 bytes of its field). A name
// longer than its field is refused here, before the record changes, rather than cut.
void Device_Wifi_setup::on_ptb_ok_clicked()
{
    if (m_kzSensor == nullptr)
        return;
    const QString name = ui->lineEdit_wifiname->text();
    const QString password = ui->lineEdit_pass->text();

    const bool passwordOk = password.size() >= kMinPasswordLength;
    const bool nameOk = !name.trimmed().isEmpty();
    if (!passwordOk || !nameOk) {
        if (!passwordOk)
            Toast::showTip(tr("WiFi password at least 8 digits"), this);
        if (!nameOk)
            Toast::showTip(tr("WiFi name cannot be empty"), this);
        return;
    }
    if (name.toUtf8().size() > kMaxNameBytes) {
        Toast::showTip(tr("WiFi name too long"), this);
        return;
    }
    const int index = ui->comboBox->currentIndex();
    if (index < 0 || index >= m_vecDuration.size())
        return;

    KzAPProperty& ap = *m_kzSensor->m_apProperty;
    ap.apssid = name.toStdWString();
    ap.appassword = password.toStdWString();
    ap.duration = m_vecDuration.at(index);
    const int result = m_kzSensor->APWriteDevice();
    Toast::showTip(result == KzResult::Ok ? tr("Device set wifi ok") : tr("Device set wifi error"), this);
}
