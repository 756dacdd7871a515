#pragma once

#include <QStringList>
#include <QWidget>

class QPaintEvent;
class Ui_Device_Modbus_baudrate;

// The Modbus baud-rate popup: a card at the bottom edge listing the six rates. "Ok" writes the
// selected rate into the connected sensor object's m_modbusBaudrate (nothing is sent; the Modbus
// page sends it) and closes; the return arrow closes without change.
class Device_Modbus_baudrate : public QWidget {
    Q_OBJECT

public:
    Device_Modbus_baudrate(int baudRate, QWidget* parent);
    ~Device_Modbus_baudrate() override;

private slots:
    void on_ptb_ok_clicked();
    void on_ptb_return_clicked();
    void initBaudlst();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Ui_Device_Modbus_baudrate* ui;
    QStringList m_baudList;
    int m_baudRate;
};
