/*
 * Shows the baud-rate popup. The constructor keeps the given rate and builds the list from
 * kBaudRates, selecting the matching row. Ok reads the rate from the selected item's UserRole data
 * and stores it in the connected sensor object's m_modbusBaudrate, then closes; with no sensor
 * object or no current item, nothing is stored. The popup deletes itself on close.
 */
#include "device_modbus_baudrate.h"
#include "ui_device_modbus_baudrate.h"

#include "KzSensor.h"
#include "globals.h"

#include <QColor>
#include <QListWidgetItem>
#include <QPainter>
#include <QScroller>

#include <array>

namespace {
// The rates offered, in list order.
constexpr std::array<int, 6> kBaudRates = {4800, 9600, 19200, 38400, 57600, 115200};
}

Device_Modbus_baudrate::Device_Modbus_baudrate(int baudRate, QWidget* parent)
    : QWidget(parent), ui(new Ui_Device_Modbus_baudrate), m_baudRate(0)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    // m_baudRate must be set before initBaudlst, which compares each rate with it to choose the
    // selected row.
    m_baudRate = baudRate;
    initBaudlst();
}

Device_Modbus_baudrate::~Device_Modbus_baudrate()
{
    delete ui;
}

void Device_Modbus_baudrate::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 128));
}

void Device_Modbus_baudrate::initBaudlst()
{
    for (int rate : kBaudRates)
        m_baudList.append(QString::number(rate));

    QListWidget* list = ui->list_view;
    list->resize(320, 200);
    list->setViewMode(QListView::ListMode);
    list->setFlow(QListView::TopToBottom);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Dragging with the left mouse button scrolls the list, whose scroll bars are hidden.
    QScroller::grabGesture(list, QScroller::LeftMouseButtonGesture);

    // A rate not in the list selects row 0.
    int selectRow = 0;
    for (int row = 0; row < m_baudList.size(); ++row) {
        auto* item = new QListWidgetItem(m_baudList.at(row));
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        list->addItem(item);
        // Each item carries its rate as data; the shown text is only its label.
        item->setData(Qt::UserRole, kBaudRates[static_cast<size_t>(row)]);
        // Example: a given rate of 19200 selects row 2, while 2400 matches no entry and leaves row
        // 0 selected.
        if (kBaudRates[static_cast<size_t>(row)] == m_baudRate)
            selectRow = row;
    }

    list->setStyleSheet(QStringLiteral(
        "QListWidget{outline:none;border:0px solid white;color:#696969;font: 15pt \"Droid Sans Fallback\";}"
        "QListWidget::Item{width:60px;height:60px;}"
        "QListWidget::Item:hover{background:#F1F1F6;color:white;}"
        "QListWidget::item:selected{background:#F1F1F6;color:#FE8009;}"
        "QListWidget::item:selected:!active{background:#FFFFFF;}"));
    list->setCurrentRow(selectRow);
}

void Device_Modbus_baudrate::on_ptb_return_clicked()
{
    close();
}

void Device_Modbus_baudrate::on_ptb_ok_clicked()
{
    if (m_kzSensor != nullptr) {
        const QListWidgetItem* item = ui->list_view->currentItem();
        if (item != nullptr) {
            // The value comes from the item's data, not from its text, so relabelling an item does
            // not change the stored rate.
            m_baudRate = item->data(Qt::UserRole).toInt();
            m_kzSensor->m_modbusBaudrate = m_baudRate;
        }
    }
    close();
}
