#include "KzPageTest.h"

#include "globals.h"
#include "startup.h"
#include "toast.h"

#include <QCoreApplication>
#include <QLabel>
#include <QRect>
#include <QTest>
#include <QWidget>

namespace KzPageTest {

void init()
{
    KzInitPages();
    SetWindowSizeFromScreen(QRect(0, 0, 1920, 1080));
}

QList<Toast*> liveToasts(const QWidget* root)
{
    QList<Toast*> toasts;
    if (root == nullptr)
        return toasts;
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
    if (!QTest::qWaitFor([root]() { return latestToast(root) != nullptr; }, timeoutMs))
        return QString();
    return latestToastText(root);
}

void closeToasts(const QWidget* root)
{
    for (Toast* toast : liveToasts(root))
        toast->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace KzPageTest
