#pragma once

#include <QWidget>

class Ui_Device_Sensor_correctlst;

// The correction list page: one row per value of every sensor type of the connected sensor
// (sensorTypeList), with the value's label and a button reading "A:1 B:0". A click on a button
// flips the display flag of the row's type in sensorTypeEnabled, as the sensing quantity page's
// switch does, and shows the switch picture on the clicked button. Nothing reaches the sensor.
class Device_Sensor_correctlst : public QWidget {
    Q_OBJECT

public:
    explicit Device_Sensor_correctlst(QWidget* parent);
    ~Device_Sensor_correctlst() override;

private slots:
    void intSensorshowlst();
    void on_pbt_return_clicked();

private:
    // Flips the display flag of the sending button's type. Connected to each row button's
    // clicked() by intSensorshowlst (not a slot, so that the by-name connection of the form
    // leaves it alone).
    void on_state_clicked();

    Ui_Device_Sensor_correctlst* ui;
};
