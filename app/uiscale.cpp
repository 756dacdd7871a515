/*
 * Converts colours to and from packed ARGB words, reports a screen's device pixel ratio, and keeps
 * one process-wide DPI state that DpiSetup() fills and Scale() applies to layout margins and
 * spacings. DpiSetup() must run before DpiScaled() or DpiScaleLayouts(): until then the factor is
 * 0.0, which turns every scaled value into 0.
 */
#include "uiscale.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QLayout>
#include <QMargins>
#include <QScreen>
#include <QWidget>


namespace {

struct DpiState {
    int screenWidth = 1920;
    int screenHeight = 1080;
    int dpi = 96;
    double factor = 0.0;
};

DpiState& Dpi()
{
    static DpiState state;
    return state;
}

int Scale(int value)
{
    // Truncates toward zero: with factor 1.25 a margin of 9 becomes 11, not 11.25.
    return static_cast<int>(value * Dpi().factor);
}

void ScaleLayout(QLayout* layout)
{
    const QMargins m = layout->contentsMargins();
    layout->setContentsMargins(Scale(m.left()), Scale(m.top()), Scale(m.right()), Scale(m.bottom()));
    // Grid and form layouts keep separate horizontal and vertical spacings, so each is scaled on
    // its own; other layouts have one spacing.
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        grid->setHorizontalSpacing(Scale(grid->horizontalSpacing()));
        grid->setVerticalSpacing(Scale(grid->verticalSpacing()));
    } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        form->setHorizontalSpacing(Scale(form->horizontalSpacing()));
        form->setVerticalSpacing(Scale(form->verticalSpacing()));
    } else {
        layout->setSpacing(Scale(layout->spacing()));
    }
}

} // namespace

QColor ColorFromArgb(uint32_t argb)
{
    // For 0x80FF0000 this gives red 255, green 0, blue 0 and alpha 128.
    return QColor(static_cast<int>((argb >> 16) & 0xFFu), static_cast<int>((argb >> 8) & 0xFFu),
                  static_cast<int>(argb & 0xFFu), static_cast<int>((argb >> 24) & 0xFFu));
}

uint32_t ColorToArgb(const QColor& colour)
{
    return (static_cast<uint32_t>(colour.alpha()) << 24) | (static_cast<uint32_t>(colour.red()) << 16) |
           (static_cast<uint32_t>(colour.green()) << 8) | static_cast<uint32_t>(colour.blue());
}

double DisplayScale()
{
    QScreen* screen = nullptr;
    // There is no active window when the program lacks focus; the primary screen is used then, and
    // 1.0 is returned when there is no screen at all.
    if (QWidget* active = QApplication::activeWindow())
        screen = active->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return 1.0;
    // The screen's device pixels per unit of the program's coordinates; Qt scales both directions
    // alike, so the horizontal and the vertical quotient are the same.
    return screen->devicePixelRatio();
}

void DpiSetup()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    DpiState& state = Dpi();
    state.screenWidth = screen->size().width();
    state.screenHeight = screen->size().height();
    state.dpi = static_cast<int>(screen->logicalDotsPerInchX());
    // A logical DPI of 120.0 gives dpi 120 and factor 1.25.
    state.factor = state.dpi / 96.0;
}

int DpiScreenWidth() { return Dpi().screenWidth; }
int DpiScreenHeight() { return Dpi().screenHeight; }
int DpiValue() { return Dpi().dpi; }
double DpiFactor() { return Dpi().factor; }

double DpiScaled(double value)
{
    return value * Dpi().factor;
}

void DpiScaleLayouts(QWidget* widget)
{
    if (widget == nullptr)
        return;
    // The widget's own layout, nested layouts and the layouts of descendant widgets: all of them
    // are QObject descendants of the widget, each found once.
    for (QLayout* layout : widget->findChildren<QLayout*>())
        ScaleLayout(layout);
}
