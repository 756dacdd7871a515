#pragma once

#include <QWidget>

class Ui_Device_Setup;

// The settings menu: a full page of entry rows grouped in cards ("Sensor settings",
// "Connections settings", "About"). Each entry opens the page behind it over the menu, but only
// while a sensor is connected; otherwise it shows "Device not connected". The menu holds no
// settings and makes no device call. The entries "Agreement", "Correction" and "WiFi" (with the
// separator after each) are hidden, always; their slots still open their pages.
class Device_Setup : public QWidget {
    Q_OBJECT

public:
    explicit Device_Setup(QWidget* parent);
    ~Device_Setup() override;

private slots:
    void on_pbt_return_clicked();
    void on_pbt_sensorlst_clicked();
    void on_pbt_wifi_clicked();
    void on_pbt_modbus_clicked();
    void on_pbt_upgrade_clicked();
    void on_pbt_agreement_clicked();
    void on_pbt_correct_clicked();

private:
    // Opens a page of type Page over the menu, or shows "Device not connected".
    template <typename Page>
    void openPage();
    // True when a sensor is connected; otherwise shows "Device not connected".
    bool requireSensor();

    Ui_Device_Setup* ui;
};
