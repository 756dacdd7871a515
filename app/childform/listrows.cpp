/*
 * Implements the shared row helpers. The separator and label-button row only build widgets and
 * layouts. The switch helpers read and write the global sensorTypeEnabled list: SwitchButtonType
 * turns a sender's object name into a type that HasDisplayFlag accepts, and FlipDisplayFlag relies
 * on that check for its index type - 1.
 */
#include "listrows.h"

#include "globals.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLatin1String>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringList>
#include <QVBoxLayout>

QFrame* NewRowSeparator(QWidget* parent)
{
    auto* separator = new QFrame(parent);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setMinimumSize(0, 1);
    separator->setMaximumHeight(1);
    separator->setStyleSheet(QStringLiteral("background-color: rgb(211, 222, 239); border-radius: 0px;"));
    return separator;
}

void AddLabelButtonRow(QVBoxLayout* list, QLabel* label, QPushButton* button)
{
    auto* row = new QHBoxLayout();
    row->addWidget(label);
    row->addItem(new QSpacerItem(50, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    row->addWidget(button);
    list->addLayout(row);
}

bool HasDisplayFlag(int type)
{
    // Type 4 passes only while the list has at least 4 entries, so the index type - 1 stays inside
    // it.
    return type >= 1 && type <= 6 && type <= sensorTypeEnabled.size();
}

int SwitchButtonType(const QObject* sender, const char* prefix)
{
    const auto* button = qobject_cast<const QPushButton*>(sender);
    if (button == nullptr)
        return 0;
    const QStringList parts = button->objectName().split(QLatin1Char('_'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() < 2 || parts.at(0) != QLatin1String(prefix))
        return 0;
    bool ok = false;
    // For the name "sw_3_x" and prefix "sw", part 1 is "3" and gives 3; "sw_a" fails toInt and
    // gives 0.
    const int type = parts.at(1).toInt(&ok, 10);
    return ok && HasDisplayFlag(type) ? type : 0;
}

bool FlipDisplayFlag(QPushButton* button, int type)
{
    const bool enabled = !sensorTypeEnabled.at(type - 1);
    sensorTypeEnabled[type - 1] = enabled;
    button->setStyleSheet(QLatin1String(enabled ? kSwitchOnStyle : kSwitchOffStyle));
    return enabled;
}
