#pragma once
// Helpers shared by the page tests.

#include <QList>
#include <QString>

class QWidget;
class Toast;

namespace KzPageTest {

// Makes the pages library ready in the test process (resources, font, the modal-child guard) and
// sets the window size as start-up does on a screen 1080 pixels high (windowWidth 400,
// windowHeight 848); call it in initTestCase, after the QApplication exists.
//
// From then on, a complaint of a form's by-name slot connection (QMetaObject::connectSlotsByName:
// "No matching signal for on_x_clicked()", ...) fails the test function that built the page: a
// slot named for a widget the form does not have, or for a signal the widget does not have, is
// never called.
void init();

// The toasts that show below `root` (at any depth), oldest first. A toast that has closed and
// waits for its deletion is not among them.
QList<Toast*> liveToasts(const QWidget* root);

// The newest toast that shows below `root` (of toasts over different widgets, the last in the
// widget tree), or null.
Toast* latestToast(const QWidget* root);

// The text of a toast (its label's text).
QString toastText(const Toast* toast);

// The text of the newest toast below `root`, or an empty text when none shows.
QString latestToastText(const QWidget* root);

// Waits up to `timeoutMs` for a toast to show below `root` and returns its text; an empty text
// when none showed in time.
QString waitForToast(const QWidget* root, int timeoutMs = 5000);

// Closes every toast below `root` and deletes it. A toast blocks the input of its whole window
// for its second (as a modal window would), so a test that goes on clicking or typing right after
// a toast closes it first.
void closeToasts(const QWidget* root);

} // namespace KzPageTest
