#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;
class Ui_Device_Wifi_pass;

// The communication password page: the original password, the new password and its confirmation
// (6 characters each, masked until the eye next to an edit is clicked). "OK" checks the input and
// changes the connected sensor's communication password; the sensor object keys every later
// command with the new one. "Clear password" opens the password dialog in its clearing mode.
// Every opening starts with three empty edits; the page never reads the sensor's password.
class Device_Wifi_pass : public QWidget {
    Q_OBJECT

public:
    // The sensor keeps the short password in a 6-byte field; a password is 6 characters of one
    // byte each.
    static constexpr int kPasswordLength = 6;

    explicit Device_Wifi_pass(QWidget* parent);
    ~Device_Wifi_pass() override;

private slots:
    void on_ptb_ok_clicked();
    void on_pbt_return_clicked();
    void on_ptb_passconfi_clicked();
    void on_ptb_passnew_clicked();
    void on_ptb_passori_clicked();
    void on_ptb_clearpass_clicked();

private:
    // Closes the page. The form has no cancel button, so nothing calls it (not a slot, so that
    // the by-name connection of the form looks for no such button).
    void on_ptb_cancel_clicked();
    // True when the input may be sent; otherwise shows why and returns false.
    bool CheckStrongPasswordRequest();
    // Shows or hides the text of `edit`; the eye's look is the state.
    static void ToggleEcho(QLineEdit* edit, QPushButton* eye);

    Ui_Device_Wifi_pass* ui;
};
