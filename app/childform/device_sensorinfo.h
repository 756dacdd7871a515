#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

class QEvent;
class Ui_Device_Sensorinfo;

// The page of one sensor type (1 Dust ... 6 Wind direction and speed): the type's live values as
// a grid of names and values, and its stored history as one line chart per quantity.
//
// The page reads the connected sensor (m_kzSensor) twice when it is made and again on its
// refresh button: the live values (into the program-wide sensorDataTypes / sensorDataValues)
// and the history file. Both reads run on the GUI thread. A sensor that answers 22 (a
// communication password is kept for a sensor that has none) makes the page ask "Delete
// software password?"; any other failure shows "Data read error" with the code. The refresh
// button says "Data refresh is complete" only when both reads brought data, so that no newer
// toast covers the message of a failed or empty read.
//
// A full page (frameless, background image), application-modal and deleted when closed; the
// opener gives it its own rectangle. A type outside 1 to 6, a type missing from a reply, or a
// reply or record shorter than the type needs shows only what is there: nothing is read past the
// end of the values.
class Device_Sensorinfo : public QWidget {
    Q_OBJECT

public:
    Device_Sensorinfo(int type, QWidget* parent);
    ~Device_Sensorinfo() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void on_pbt_return_clicked();
    void initChartdata();
    void initlistdevice();
    void showsensorinfo();
    void drawData();
    void inittypedata();
    void loadSensorinfo();
    void loadSensorhistoryinfo();
    void on_pbt_refresh_clicked();
    void sampleSensorHIdata();

private:
    // The work of loadSensorinfo() and loadSensorhistoryinfo(): true when the read brought data
    // and the page now shows it; false when there was nothing to read from or the read answered
    // with its own message (or, for 20 and 23, with none).
    bool readLiveData();
    bool readHistory();
    // Shows the message of a failed read (result is not 0).
    void reportReadFailure(int result);

    Ui_Device_Sensorinfo* ui;
    int m_type;
    std::vector<std::vector<int>> m_historyRecords;
    std::vector<uint16_t> m_historyTypes;
};
