#pragma once

#include <QWidget>

class Ui_Device_Sensorlst;

// The sensing quantity page: one row per sensor type of the connected sensor (sensorTypeList),
// with the type's name and a switch that shows and flips the type's display flag in
// sensorTypeEnabled. A display filter only: nothing reaches the sensor.
class Device_Sensorlst : public QWidget {
    Q_OBJECT

public:
    explicit Device_Sensorlst(QWidget* parent);
    ~Device_Sensorlst() override;

private slots:
    void intSensorshowlst();
    void on_pbt_return_clicked();

private:
    // Flips the display flag of the sending switch's type. Connected to each switch's clicked()
    // by intSensorshowlst (not a slot, so that the by-name connection of the form leaves it alone).
    void on_state_clicked();

    Ui_Device_Sensorlst* ui;
};
