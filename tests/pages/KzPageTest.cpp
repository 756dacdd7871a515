/*
 * Implements the page-test helpers. init prepares the pages library and a 1920 x 1080 screen size,
 * and once per process puts a message handler in front of QTest's. The toast helpers find the
 * visible Toast descendants of a root widget, read the text of each one's child QLabel named
 * "label", wait for a toast to appear, or close and delete them all.
 */
#include "KzPageTest.h"

#include "globals.h"
#include "startup.h"
#include "toast.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLabel>
#include <QRect>
#include <QTest>
#include <QWidget>

namespace {

// Holds the handler that was installed before this one, so every message still reaches QTest's
// log.
QtMessageHandler previousMessageHandler = nullptr;

// Passes every message on to the handler that was there before (QTest's log); a complaint of the
// by-name connection also fails the running test function.
void FailOnFormConnectionComplaint(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("QMetaObject::connectSlotsByName:"))) {
        const QByteArray text = "a form's by-name slot connection complained: " + message.toUtf8();
        // qFail needs a file and line; when the message carries no file, this helper's own file
        // and line are used.
        QTest::qFail(text.constData(), context.file != nullptr ? context.file : __FILE__,
                     context.file != nullptr ? context.line : __LINE__);
    }
    if (previousMessageHandler != nullptr)
        previousMessageHandler(type, context, message);
}

} // namespace

namespace KzPageTest {

void init()
{
    KzInitPages();
    SetWindowSizeFromScreen(QRect(0, 0, 1920, 1080));
    // A function-local static runs the lambda only once per process. Calling init again therefore
    // never installs the handler over itself, which would make it forward to itself.
    static const bool guardInstalled = []() {
        previousMessageHandler = qInstallMessageHandler(&FailOnFormConnectionComplaint);
        return true;
    }();
    Q_UNUSED(guardInstalled);
}

QList<Toast*> liveToasts(const QWidget* root)
{
    QList<Toast*> toasts;
    if (root == nullptr)
        return toasts;
    // findChildren searches at any depth in tree order. Closed toasts that are still hidden but
    // not yet deleted are skipped.
    for (Toast* toast : root->findChildren<Toast*>()) {
        if (toast->isVisible())
            toasts.append(toast);
    }
    return toasts;
}

Toast* latestToast(const QWidget* root)
{
    const QList<Toast*> toasts = liveToasts(root);
    return toasts.isEmpty() ? nullptr : toasts.last();
}

QString toastText(const Toast* toast)
{
    const auto* label = toast != nullptr ? toast->findChild<const QLabel*>(QStringLiteral("label")) : nullptr;
    return label != nullptr ? label->text() : QString();
}

QString latestToastText(const QWidget* root)
{
    return toastText(latestToast(root));
}

QString waitForToast(const QWidget* root, int timeoutMs)
{
    // qWaitFor keeps processing events until the predicate holds or timeoutMs has passed.
    if (!QTest::qWaitFor([root]() { return latestToast(root) != nullptr; }, timeoutMs))
        return QString();
    return latestToastText(root);
}

void closeToasts(const QWidget* root)
{
    for (Toast* toast : liveToasts(root))
        toast->close();
    // Flushing the posted DeferredDelete events carries out, right away, any deletion that close
    // scheduled, so the toasts are gone before the caller goes on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace KzPageTest
