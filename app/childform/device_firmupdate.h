#pragma once

#include "globals.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class LoadingDialog;
class QPaintEvent;
class QTimer;
class Threadupdatefireware;
class Ui_Device_Firmupdate;

// The firmware upgrade popup. On opening it asks the connected sensor for its firmware version
// and modify time and shows them. The open button picks a local .REL file; its header is checked
// against the sensor (model code = controller type, version, modify time) and the page offers
// the upgrade, says none is needed, or says the file cannot be used. "Ok" sends the file on the
// firmware-transfer thread behind the busy overlay, polling the transfer progress every 500 ms,
// and ends in a completed or an error display (which offers a retry). Every toast is shown over
// the popup's opener (m_parent), so that it outlives the popup.
//
// The file that is sent is always the one whose header was checked and shown: its path and its
// model code are taken together when a file is accepted, and its header is read again just
// before the transfer starts.
class Device_Firmupdate : public QWidget {
    Q_OBJECT

public:
    // Asks for the .REL file to open: (parent, caption, filter) -> chosen path, empty when
    // cancelled.
    using FileChooser = std::function<QString(QWidget* parent, const QString& caption, const QString& filter)>;

    explicit Device_Firmupdate(QWidget* parent);
    ~Device_Firmupdate() override;

    // Replaces the file dialog of every upgrade page (tests); an empty chooser restores the
    // dialog.
    static void setFileChooser(FileChooser chooser);

private slots:
    void on_ptb_cancel_clicked();
    void on_ptb_ok_clicked();
    void checkFirmware();
    void loadFirmware();
    void loadCloundFirmware();
    void updateFirmware();
    void slotTimeout();
    void showOpindex(int mode);
    void on_pushButton_clicked();
    void threadResults(int result);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Reads the header of the file at `path` and, when the file fits the connected sensor and can
    // be compared with its firmware, accepts it and shows the display state it leads to.
    void loadFile(const QString& path);
    // Forgets the accepted file and shows state 0.
    void dropFile();

    Ui_Device_Firmupdate* ui;
    QString m_tipCompleted;
    QString m_tipError;
    QString m_tipLatest;
    QString m_tipAskLatest;
    QString m_tipUpgrading;
    QString m_tipCurrent;
    QString m_tipAskFile;
    QString m_tipUnsupported;
    QString m_firmwarePath;
    int m_fileModelCode;
    QWidget* m_parent;
    QString m_deviceText;
    QString m_deviceModifyTime;
    QString m_deviceVersion;
    QString m_fileModifyTime;
    QString m_fileVersion;
    int m_opindex;
    QTimer* m_timer;
    LoadingDialog* m_loadingDialog;
    uint16_t m_controllerType;
    // The sensor of the running transfer (kept alive while it runs) and the transfer's thread.
    KzSensorHold m_transferSensor;
    QPointer<Threadupdatefireware> m_thread;
};
