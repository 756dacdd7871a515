#pragma once

#include "ui_toast.h"

#include <QWidget>

class QPaintEvent;
class QTimerEvent;

// A short message shown as a dark rounded label over the page that asked for it. The toast covers
// the whole page (so the page takes no input while it shows), closes after its time and deletes
// itself. Pages report results and validation errors with Toast::showTip.
class Toast : public QWidget {
    Q_OBJECT

public:
    explicit Toast(QWidget* parent);
    ~Toast() override;

    // Shows `text` (already translated) over `parent` for 1000 ms and returns at once; every call
    // makes a new toast, the newest on top. With a null `parent` nothing is shown.
    static void showTip(const QString& text, QWidget* parent);

    // Puts the text into the label and places and shades the label: centred within windowWidth,
    // its top at seven tenths of windowHeight, at the form's 300 x 45 whatever the text.
    void setMessage(const QString& text);

    // (Re)starts the close timer and shows the toast.
    void showFor(int milliseconds);

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Ui_ToastClass ui;
    int m_timerId;
};
