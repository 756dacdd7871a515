#pragma once

#include <QWidget>

class QPaintEvent;
class Ui_Device_Modbus_address;

// The Modbus address popup: a centred card with the address as typed text. "Ok" writes the
// entered number into the connected sensor object's m_modbusAddress (nothing is sent; the Modbus
// page sends it) and closes; "Cancel" closes without change.
class Device_Modbus_address : public QWidget {
    Q_OBJECT

public:
    Device_Modbus_address(int address, QWidget* parent);
    ~Device_Modbus_address() override;

private slots:
    void on_ptb_cancel_clicked();
    void on_ptb_ok_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Ui_Device_Modbus_address* ui;
    int m_address;
};
