#pragma once

#include <QVector>
#include <QWidget>

class Ui_Device_Wifi_setup;

// The access point page: the name and password of the sensor's own Wi-Fi access point and how
// long it stays open (15 or 30 minutes). "OK" checks the input, writes the three values into the
// connected sensor's access-point record and sends the record to the sensor (by UDP broadcast).
// Every opening shows "KZ-WIFI", an empty masked password and "15min"; the page reads nothing from
// the sensor.
class Device_Wifi_setup : public QWidget {
    Q_OBJECT

public:
    // The access-point name reaches the sensor as zero-terminated text in a 32-byte field: at most
    // 31 bytes of UTF-8.
    static constexpr int kMaxNameBytes = 31;
    static constexpr int kMinPasswordLength = 8;

    explicit Device_Wifi_setup(QWidget* parent);
    ~Device_Wifi_setup() override;

private slots:
    void on_pbt_return_clicked();
    void on_ptb_wifipass_clicked();
    void on_ptb_ok_clicked();

private:
    Ui_Device_Wifi_setup* ui;
    // The opening durations in minutes, entry i for combo box item i.
    QVector<int> m_vecDuration;
};
