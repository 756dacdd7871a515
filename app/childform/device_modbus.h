#pragma once

#include <QWidget>

class QEvent;
class Ui_Device_Modbus;

// The Modbus settings page: shows the connected sensor's Modbus address and baud rate (the
// sensor object's m_modbusAddress and m_modbusBaudrate) as two rows; releasing the mouse over a
// row opens the popup that edits it, and "OK" sends both values to the sensor.
class Device_Modbus : public QWidget {
    Q_OBJECT

public:
    // The addresses a Modbus slave may have; the page sends no other.
    static constexpr int kMinAddress = 1;
    static constexpr int kMaxAddress = 247;

    explicit Device_Modbus(QWidget* parent);
    ~Device_Modbus() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_pbt_return_clicked();
    void showAddress();
    void showBuad();
    void on_push_ok_clicked();

private:
    // Both rows from the sensor object's fields (nothing without a sensor).
    void showValues();
    void showAddressValue();
    void showBaudrateValue();

    Ui_Device_Modbus* ui;
};
