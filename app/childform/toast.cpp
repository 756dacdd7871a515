#include "toast.h"

#include "globals.h"
#include "modalchildguard.h"

#include <QColor>
#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QTimerEvent>

namespace {
constexpr int kShowMilliseconds = 1000;
}

Toast::Toast(QWidget* parent) : QWidget(parent), m_timerId(0)
{
    ui.setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    // No window type among the flags: the toast stays a child widget of its parent.
    setWindowFlags(Qt::FramelessWindowHint);
    ModalChildGuard::install();
}

Toast::~Toast() = default;

void Toast::showTip(const QString& text, QWidget* parent)
{
    if (parent == nullptr) {
        // Without a page to cover it would become a window of its own; show nothing.
        qWarning() << "Toast::showTip without a parent:" << text;
        return;
    }
    auto* toast = new Toast(parent);
    toast->setGeometry(parent->rect());
    toast->setMessage(text);
    toast->showFor(kShowMilliseconds);
}

void Toast::setMessage(const QString& text)
{
    ui.label->setText(text);
    ui.label->move((windowWidth - ui.label->width()) / 2, windowHeight * 7 / 10);

    auto* shadow = new QGraphicsDropShadowEffect(ui.label);
    shadow->setOffset(3.0, 3.0);
    shadow->setColor(QColor(25, 29, 37, 76));
    shadow->setBlurRadius(8.0);
    ui.label->setGraphicsEffect(shadow); // deletes the label's previous effect
}

void Toast::showFor(int milliseconds)
{
    if (m_timerId != 0)
        killTimer(m_timerId);
    m_timerId = startTimer(milliseconds, Qt::CoarseTimer);
    show();
}

void Toast::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) {
        QWidget::timerEvent(event);
        return;
    }
    killTimer(m_timerId);
    m_timerId = 0;
    close(); // delete-on-close: deleted from the event loop (deleteLater)
}

void Toast::paintEvent(QPaintEvent* /*event*/)
{
    // All but invisible, so the page shows through while the toast still takes the clicks.
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 1));
}
