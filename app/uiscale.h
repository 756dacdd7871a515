#pragma once
// Colour and screen-scale helpers of the user interface. The pages use fixed pixel sizes and a
// fixed 96 DPI (Qt::AA_Use96Dpi); these helpers stay for scaling layouts to a screen's DPI.

#include <QColor>

#include <cstdint>

class QWidget;

// A colour from a 32-bit 0xAARRGGBB value (alpha bits 24 to 31, red 16 to 23, green 8 to 15,
// blue 0 to 7), and back.
QColor ColorFromArgb(uint32_t argb);
uint32_t ColorToArgb(const QColor& colour);

// The display scale of the screen nearest to the active window (the primary screen when there is
// none): the screen's size in device pixels divided by its size in the program's coordinates, the
// smaller of the horizontal and the vertical quotient.
double DisplayScale();

// DPI scaling. DpiSetup() stores the primary screen's width and height (1920 and 1080 until then),
// its logical horizontal DPI truncated to an integer (96 until then) and the factor DPI / 96.0
// (0.0 until then).
void DpiSetup();
int DpiScreenWidth();
int DpiScreenHeight();
int DpiValue();
double DpiFactor();

// `value` multiplied by the factor.
double DpiScaled(double value);

// Multiplies the contents margins and the spacings (horizontal and vertical of a grid or form
// layout, the one spacing of any other layout) of every layout below `widget`, at any depth, by the
// factor, truncating each to whole pixels.
void DpiScaleLayouts(QWidget* widget);
