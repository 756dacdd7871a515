#pragma once

#include <QWidget>

class QMovie;
class QRect;
class Ui_LoadingDialog;

// The busy overlay: a spinner in the middle of the area it covers while a long operation runs on a
// worker thread. Its opener creates it with itself as parent, gives it the style sheet
// "background-color: rgba(0, 0, 0, 40%);" and the rectangle to cover, shows it, and closes it
// (which deletes it) when the work ends, whatever the outcome. While it shows, the window beneath
// takes no input.
class LoadingDialog : public QWidget {
    Q_OBJECT

public:
    explicit LoadingDialog(QWidget* parent);
    ~LoadingDialog() override;

    // The usual opening: a new overlay on `parent` with the dimming style sheet, covering `area`
    // (in the parent's coordinates), shown.
    static LoadingDialog* showOver(QWidget* parent, const QRect& area);

private:
    Ui_LoadingDialog* ui;
    QMovie* m_movie; // owned by the overlay (child object)
};
