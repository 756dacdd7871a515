#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QWidget;

// Gives modal child widgets the behaviour of modal windows.
//
// Every page, popup, dialog, toast and busy overlay of this program is a child widget that covers
// the widget that opened it, with Qt::ApplicationModal set. Qt honours window modality only for
// windows, so on a child it blocks nothing: a click that reaches a covered widget past the child's
// edge still lands, and the covered page keeps the keyboard focus and every key and shortcut.
//
// While a modal child is visible, the guard drops mouse, wheel, key, shortcut, context-menu, touch
// and tablet input to every other widget of the child's top-level window (other windows, such as
// a message box or a combo box's drop-down list, are not touched). When the child shows, the
// keyboard focus moves into it (unless it already is there): to the child's focus proxy, or to
// its first widget that takes the focus by Tab, or else to the child itself. Tab and Backtab move
// the focus only among its own widgets; when it hides, the focus goes back to the widget that had
// it before. The newest visible modal child of a window takes the input, so a popup over a page
// over the main window blocks both.
//
// A widget takes part by setting its window modality (setWindowModality(Qt::ApplicationModal)) while
// being a child widget; nothing else is needed once the guard is installed.
class ModalChildGuard : public QObject {
    Q_OBJECT

public:
    // Installs the guard on the running application; repeated calls do nothing.
    static void install();

    // The modal child that currently takes the input of `widget`'s window, or null.
    static QWidget* blockerFor(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        const QObject* key;            // identifies the child, also while it is being destroyed
        QPointer<QWidget> child;
        QPointer<QWidget> previousFocus;
    };

    explicit ModalChildGuard(QObject* parent);
    void noteFocusChange(QWidget* old, QWidget* now);

    QWidget* topBlockerFor(const QWidget* widget);
    void activate(QWidget* child);
    void deactivate(const QObject* child, bool destroyed);
    void moveFocusWithin(QWidget* blocker, bool forward);

    std::vector<Entry> m_stack; // in the order the children were shown, the newest last
    QPointer<QWidget> m_focusTakenWhileHidden; // the widget a hidden widget took the focus from

    static QPointer<ModalChildGuard> s_instance;
};
