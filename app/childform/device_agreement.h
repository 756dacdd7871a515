#pragma once

#include <QWidget>

class Ui_Device_Agreement;

// The sensor protocol page: two rows, each a sensor model whose data protocol the sensor can
// speak ("VU-DO(Ruz.E)", protocol 256, and "RA-DO", protocol 1), with a select mark. A click on a
// mark moves the selection there; "OK" sends the selected protocol to the connected sensor.
// The selection is the marks' style sheets; every opening starts with the first row selected.
class Device_Agreement : public QWidget {
    Q_OBJECT

public:
    // The protocol values of the two rows (16 bits on the wire).
    static constexpr int kProtocolVuDo = 256;
    static constexpr int kProtocolRaDo = 1;

    explicit Device_Agreement(QWidget* parent);
    ~Device_Agreement() override;

private slots:
    void on_pbt_return_clicked();
    void on_push_ok_clicked();
    void on_pbt_agreement_kzela_clicked();
    void on_pbt_agreement_kzmx_clicked();
    // Reads nothing: the page does not learn the sensor's current protocol.
    void loadAgreement();

private:
    Ui_Device_Agreement* ui;
};
