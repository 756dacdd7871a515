#pragma once

#include <QWidget>

class QPaintEvent;
class Ui_Device_Sensor_correctset;

// The correction popup: a centred card for one correction of the form
// "Display Value=A*(Sample value)+B", with an edit for A (opened with the given value) and one for
// B. "Ok" keeps A as a whole number in the popup and closes; "Cancel" closes. No correction is
// sent to the sensor or applied to a shown value, and nothing in the program opens the popup.
class Device_Sensor_correctset : public QWidget {
    Q_OBJECT

public:
    Device_Sensor_correctset(int value, QWidget* parent);
    ~Device_Sensor_correctset() override;

private slots:
    void on_ptb_cancel_clicked();
    void on_ptb_ok_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Ui_Device_Sensor_correctset* ui;
    QWidget* m_parent;
    int m_value;
};
