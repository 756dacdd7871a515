#pragma once

#include <QWidget>

class QPaintEvent;
class Ui_Device_Clearpass;

// The password prompt laid over its opener. Mode 0 ("Clear password") asks the connected sensor
// to delete its communication password; any other mode ("Password", the main window passes 1)
// stores the typed password in the sensor and proves it with one live-data read. Results show as
// toasts on the opener; setclose(0) tells the opener that the delete or the verification
// succeeded, setclose(1) that the user cancelled. The dialog closes (and is deleted) on Cancel and
// on success; a failure leaves it open for another try. The password field has the keyboard when
// the dialog opens and again after a refusal, with the refused text selected.
class Device_Clearpass : public QWidget {
    Q_OBJECT

public:
    Device_Clearpass(int mode, QWidget* parent);
    ~Device_Clearpass() override;

signals:
    void setclose(int mode);

private slots:
    void on_ptb_cancel_clicked();
    void on_ptb_ok_clicked();
    void on_ptb_look_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Puts the keyboard back into the password field after a refusal.
    void retypePassword();

    Ui_Device_Clearpass* ui;
    QWidget* m_parent;
    int m_mode;
};
