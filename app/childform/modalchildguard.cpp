#include "modalchildguard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

QPointer<ModalChildGuard> ModalChildGuard::s_instance;

namespace {

bool IsModalChild(const QWidget* widget)
{
    return !widget->isWindow() && widget->windowModality() != Qt::NonModal;
}

bool IsWithin(const QWidget* widget, const QWidget* ancestor)
{
    return widget == ancestor || ancestor->isAncestorOf(widget);
}

bool IsInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Where the keyboard goes when a modal child shows, as an activated window hands it on: the
// child itself when it takes the focus or passes it to its focus proxy (setFocus follows the
// proxy), otherwise its first widget in the focus chain that takes the focus by Tab. A child
// without any such widget takes the focus itself, so that the keys reach nothing behind it.
QWidget* InitialFocus(QWidget* child)
{
    if (child->focusProxy() != nullptr || child->focusPolicy() != Qt::NoFocus)
        return child;
    for (QWidget* widget = child->nextInFocusChain(); widget != nullptr && widget != child;
         widget = widget->nextInFocusChain()) {
        if (IsWithin(widget, child) && widget->isVisible() && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus) && widget->focusProxy() == nullptr)
            return widget;
    }
    return child;
}

// The widget an input event acts on: the receiver itself, or for a shortcut that belongs to a
// QShortcut or QAction, the nearest widget above it.
QWidget* TargetWidget(QObject* receiver)
{
    for (QObject* object = receiver; object != nullptr; object = object->parent()) {
        if (object->isWidgetType())
            return static_cast<QWidget*>(object);
    }
    return nullptr;
}

} // namespace

ModalChildGuard::ModalChildGuard(QObject* parent) : QObject(parent) {}

void ModalChildGuard::install()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || (s_instance != nullptr && s_instance->parent() == app))
        return;
    s_instance = new ModalChildGuard(app); // owned by the application
    app->installEventFilter(s_instance);
    if (auto* widgets = qobject_cast<QApplication*>(app))
        connect(widgets, &QApplication::focusChanged, s_instance.data(), &ModalChildGuard::noteFocusChange);
}

void ModalChildGuard::noteFocusChange(QWidget* old, QWidget* now)
{
    // A hidden widget that takes the keyboard (a modal child gives the focus to one of its widgets
    // before it shows) takes it from the widget that gets it back when the child closes.
    if (old != nullptr && now != nullptr && !now->isVisible() && old->window() == now->window())
        m_focusTakenWhileHidden = old;
}

QWidget* ModalChildGuard::blockerFor(const QWidget* widget)
{
    return s_instance != nullptr && widget != nullptr ? s_instance->topBlockerFor(widget) : nullptr;
}

QWidget* ModalChildGuard::topBlockerFor(const QWidget* widget)
{
    const QWidget* window = widget->window();
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        QWidget* child = it->child;
        if (child != nullptr && child->isVisible() && child->window() == window)
            return child;
    }
    return nullptr;
}

bool ModalChildGuard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Hide) {
        if (watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (type == QEvent::Show && IsModalChild(widget))
                activate(widget);
            else if (type == QEvent::Hide)
                deactivate(widget, false);
        }
        return false;
    }
    if (!IsInputEvent(type) || m_stack.empty())
        return false;

    QWidget* target = TargetWidget(watched);
    if (target == nullptr)
        return false;
    QWidget* blocker = topBlockerFor(target);
    if (blocker == nullptr)
        return false;

    if (IsWithin(target, blocker)) {
        if (type == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
                moveFocusWithin(blocker, key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
                event->accept();
                return true;
            }
        }
        return false;
    }
    // Accepted, so that it travels no further up the parent chain either; an accepted shortcut
    // override also keeps the key from triggering a shortcut.
    event->accept();
    return true;
}

void ModalChildGuard::activate(QWidget* child)
{
    const bool known = std::any_of(m_stack.begin(), m_stack.end(),
                                   [child](const Entry& entry) { return entry.key == child; });
    if (known)
        return;

    // The window's focus widget is already inside the child when the child gave the focus to one
    // of its widgets before it showed; the keyboard may still be with a widget outside it (the
    // application's focus widget), which is the one to give the focus back to.
    QWidget* const windowFocus = child->window()->focusWidget();
    QWidget* keyboard = QApplication::focusWidget();
    if (keyboard == nullptr || keyboard->window() != child->window())
        keyboard = windowFocus;
    QWidget* previous = keyboard != nullptr && !IsWithin(keyboard, child) ? keyboard : nullptr;
    if (previous == nullptr && keyboard != nullptr && m_focusTakenWhileHidden != nullptr &&
        !IsWithin(m_focusTakenWhileHidden, child) && m_focusTakenWhileHidden->window() == child->window())
        previous = m_focusTakenWhileHidden;
    m_focusTakenWhileHidden = nullptr;
    m_stack.push_back({child, child, previous});
    connect(child, &QObject::destroyed, this, [this](QObject* object) { deactivate(object, true); });

    // A focus that the child already put inside itself stays there.
    if (windowFocus == nullptr || !IsWithin(windowFocus, child))
        InitialFocus(child)->setFocus(Qt::OtherFocusReason);
}

void ModalChildGuard::deactivate(const QObject* child, bool destroyed)
{
    const auto it = std::find_if(m_stack.begin(), m_stack.end(),
                                 [child](const Entry& entry) { return entry.key == child; });
    if (it == m_stack.end())
        return;
    const QPointer<QWidget> previous = it->previousFocus;
    const QPointer<QWidget> liveChild = destroyed ? nullptr : it->child;
    if (liveChild != nullptr)
        disconnect(liveChild, &QObject::destroyed, this, nullptr);
    m_stack.erase(it);
    if (previous == nullptr)
        return;

    // The focus goes back only while it is still where the child left it: inside the child, or
    // nowhere (a destroyed focus widget leaves none).
    const auto restore = [this, previous, liveChild]() {
        if (previous == nullptr || !previous->isVisible() || !previous->isEnabled())
            return;
        const QWidget* focus = previous->window()->focusWidget();
        if (focus != nullptr && (liveChild == nullptr || !IsWithin(focus, liveChild)))
            return;
        QWidget* blocker = topBlockerFor(previous);
        if (blocker == nullptr || IsWithin(previous, blocker))
            previous->setFocus(Qt::OtherFocusReason);
    };
    if (destroyed) {
        // The child may be going away with its whole page: look again once that has finished.
        QTimer::singleShot(0, this, restore);
    } else {
        restore();
    }
}

void ModalChildGuard::moveFocusWithin(QWidget* blocker, bool forward)
{
    QWidget* current = blocker->window()->focusWidget();
    if (current == nullptr || !IsWithin(current, blocker))
        current = blocker;
    QWidget* candidate = current;
    for (;;) {
        candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (candidate == nullptr || candidate == current)
            return;
        if (IsWithin(candidate, blocker) && candidate->isVisible() && candidate->isEnabled() &&
            (candidate->focusPolicy() & Qt::TabFocus) && candidate->focusProxy() == nullptr) {
            candidate->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}
