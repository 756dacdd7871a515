#pragma once
// Pieces shared by the pages that build their rows in code (the sensing quantity page, the
// correction list and the firmware file list): the separator between rows, the row of a label
// and a button, and the display-flag switch of a sensor type.

class QFrame;
class QLabel;
class QObject;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The switch pictures of a type's display flag.
inline constexpr char kSwitchOnStyle[] = "image: url(:/img/drawable-xhdpi/open.png);border:0px;";
inline constexpr char kSwitchOffStyle[] = "image: url(:/img/drawable-xhdpi/close.png);border:0px;";

// A horizontal line, 1 pixel high, in the colour of the forms' separators.
QFrame* NewRowSeparator(QWidget* parent = nullptr);

// Appends to `list` a row of `label` on the left and `button` on the right.
void AddLabelButtonRow(QVBoxLayout* list, QLabel* label, QPushButton* button);

// True for the six sensor types, which have a display flag in sensorTypeEnabled.
bool HasDisplayFlag(int type);

// The sensor type of a switch button named "<prefix>_<type>[_...]", or 0 when `sender` is no such
// button or its type has no display flag.
int SwitchButtonType(const QObject* sender, const char* prefix);

// Flips the display flag of `type` (HasDisplayFlag) and shows the new state's picture on
// `button`. Returns the new state.
bool FlipDisplayFlag(QPushButton* button, int type);
