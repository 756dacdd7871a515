#pragma once

#include <QWidget>

class Ui_Device_Wifi;

// The Wi-Fi submenu: "Wifi setup" opens the access point page, "Communication password" the
// communication password page, each over this page. Neither entry tests for a connected sensor;
// the pages do when they send.
class Device_Wifi : public QWidget {
    Q_OBJECT

public:
    explicit Device_Wifi(QWidget* parent);
    ~Device_Wifi() override;

private slots:
    void on_pbt_return_clicked();
    void on_pbt_setup_clicked();
    void on_pbt_password_clicked();

private:
    Ui_Device_Wifi* ui;
};
