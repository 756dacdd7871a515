#pragma once

#include <QMainWindow>

class QEvent;
class QListWidgetItem;
class QPushButton;
class QShowEvent;
class Ui_MainWindow;

// The program's only top-level window: 400 pixels wide and windowHeight high, with the header
// ("All devices", refresh, settings), the cards of the connected sensor's types (or the
// placeholder "No sensor available") and the floating add button that opens the device search.
// It reads the live data of the connected sensor on refresh and whenever the search dialog or the
// settings menu closes, and answers the sensor's reply with cards, the password prompt or a
// toast. Every page it opens is a child widget laid over its whole rectangle.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Does nothing. The form has no widget "pushButton", so nothing calls it (not a slot, so that
    // the by-name connection of the form looks for no such widget).
    void on_pushButton_clicked();

protected:
    void showEvent(QShowEvent* event) override;

public slots:
    void initPage();
    void createFlowbutton();
    void flowpushbtnClicked();
    void refreshpushbtnClicked();
    void on_pbt_setup_clicked();
    void initLanguage();
    void initSensorstate();
    // Reads the live data of the connected sensor (nothing when none) and answers the result:
    // cards, the password prompt (20, 23), nothing (22), or the sensor is dropped with the toast
    // "Data read error" + code.
    void loadSensorinfo();
    // Rebuilds the cards and sensorTypeList from sensorDataTypes and sensorDataValues; `mode` is
    // not used.
    void refreshSensorinfo(int mode);
    void initlistdevice();
    void clearDevice();
    void scrollChanged(int);
    void on_listWidget_itemClicked(QListWidgetItem* item);
    void on_pbt_refresh_clicked();
    // The end of the password prompt: 0 the password let the sensor be read, 1 cancelled (the
    // sensor is dropped and the cards emptied); then the live data is read again.
    void passworddlgclose(int mode);

private:
    // The work of loadSensorinfo(): true when the read brought values and the cards now show
    // them, false when nothing was read or the read answered with its own message (a toast, the
    // password prompt) or with none (22).
    bool readLiveData();

    Ui_MainWindow* ui;
    QPushButton* m_flowButton = nullptr;
};
