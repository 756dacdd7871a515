#include "device_sensorinfo.h"

#include "KzResult.h"
#include "KzSensor.h"
#include "KzString.h"
#include "globals.h"
#include "toast.h"
#include "ui_device_sensorinfo.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QPainter>
#include <QPointF>
#include <QScroller>
#include <QVBoxLayout>
#include <QVector>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>

using QtCharts::QChart;
using QtCharts::QChartView;
using QtCharts::QLineSeries;
using QtCharts::QValueAxis;

namespace {

constexpr int kFirstSensorType = 1;
constexpr int kLastSensorType = 6;

// Each quantity of the live grid takes one grid row for its name and one for its value; two
// quantities share a row pair. The grid is 40 pixels high per row pair.
constexpr int kColumns = 2;
constexpr int kRowPairHeight = 40;
constexpr int kLabelMinimumHeight = 16;
constexpr int kGridVerticalSpacing = 8;

// The history charts are squares this much narrower than the window.
constexpr int kChartMargin = 36;

const char* const kNameStyle = "QLabel{font-family:\"Droid Sans Fallback\";font-size: 18px;color: #000000;}";
const char* const kValueStyle = "QLabel{font-family:\"Droid Sans Fallback\";font-size: 18px;color: #1758F1;}";

bool IsSensorType(int type)
{
    return type >= kFirstSensorType && type <= kLastSensorType;
}

// Where the values of `type` start in a sequence of value runs that follow `types` (each type
// contributes ItemCount values; a code outside 1 to 6 contributes none): the offset of the run of
// its first occurrence, or nothing when the type is not listed.
std::optional<std::size_t> RunOffset(const std::vector<uint16_t>& types, int type)
{
    std::size_t offset = 0;
    for (const uint16_t code : types) {
        if (code == type)
            return offset;
        offset += static_cast<std::size_t>(std::max(ItemCount(code), 0));
    }
    return std::nullopt;
}

// The value run of `type` in `values`, cut at the end of the values when they are fewer than the
// types promise; empty when the type is not listed or is not a sensor type.
std::vector<int> TypeValues(const std::vector<uint16_t>& types, const std::vector<int>& values, int type)
{
    const std::optional<std::size_t> offset = IsSensorType(type) ? RunOffset(types, type) : std::nullopt;
    if (!offset)
        return {};
    const std::size_t begin = std::min(*offset, values.size());
    const std::size_t end = std::min(begin + static_cast<std::size_t>(ItemCount(type)), values.size());
    return std::vector<int>(values.begin() + static_cast<std::ptrdiff_t>(begin),
                            values.begin() + static_cast<std::ptrdiff_t>(end));
}

QString ValueText(int raw, int divisor)
{
    return QString::number(raw * 1.0 / divisor, 'g', 6);
}

// A chart of one quantity: red line, no legend, axes labelled as integers.
QChart* MakeChart(const QString& title, const QVector<QPointF>& points, double xMax, double yMin, double yMax)
{
    auto* series = new QLineSeries;
    series->replace(points);
    series->setColor(QColor(255, 0, 0, 255));

    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->hide();
    chart->addSeries(series);

    auto* axisX = new QValueAxis;
    auto* axisY = new QValueAxis;
    axisX->setLabelFormat(QStringLiteral("%d"));
    axisY->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    // Attaching sizes the axes from the data; the ranges are set afterwards.
    axisX->setRange(0.0, xMax);
    axisY->setRange(yMin, yMax);
    return chart;
}

} // namespace

Device_Sensorinfo::Device_Sensorinfo(int type, QWidget* parent)
    : QWidget(parent), ui(new Ui_Device_Sensorinfo), m_type(type)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint);
    ui->widget_3->setStyleSheet(QStringLiteral("QWidget#widget_3{border:0px;border-image: url(:/img/bg.png);}"));

    // Both reads happen before the opener shows the page.
    loadSensorinfo();
    initlistdevice();
    loadSensorhistoryinfo();
}

Device_Sensorinfo::~Device_Sensorinfo()
{
    delete ui;
}

bool Device_Sensorinfo::eventFilter(QObject* watched, QEvent* event)
{
    return QWidget::eventFilter(watched, event);
}

void Device_Sensorinfo::on_pbt_return_clicked()
{
    close();
}

void Device_Sensorinfo::initChartdata()
{
    // A demonstration chart with fixed points; its layout is installed nowhere, so it is never
    // seen. The view stays a hidden child of the page.
    const QVector<QPointF> points = {{0, 20}, {10, 60}, {20, 45}, {30, 90}, {40, 75}, {50, 110},
                                     {60, 95}, {70, 130}, {80, 70}, {90, 50}, {100, 80}};
    QChart* chart = MakeChart(ItemLabel(m_type, 0), points, 100.0, 20.0, 130.0);
    auto* view = new QChartView(chart, this);
    view->setRenderHint(QPainter::Antialiasing);
    view->hide();
    const auto layout = std::make_unique<QVBoxLayout>();
    layout->addWidget(view);
}

void Device_Sensorinfo::initlistdevice()
{
    QListWidget* list = ui->listWidget;
    list->setWindowTitle(QString());
    list->setViewMode(QListView::IconMode);
    list->setFlow(QListView::LeftToRight);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setSpacing(0);
    list->setMovement(QListView::Static);
    list->setItemAlignment(Qt::AlignHCenter);
    QScroller::grabGesture(list, QScroller::LeftMouseButtonGesture);
}

void Device_Sensorinfo::showsensorinfo()
{
    ui->listWidget->clear();
    const int side = windowWidth - kChartMargin;

    const std::optional<std::size_t> offset =
        IsSensorType(m_type) ? RunOffset(m_historyTypes, m_type) : std::nullopt;
    if (!offset)
        return;

    const double recordCount = static_cast<double>(m_historyRecords.size());
    for (int j = 0; j < ItemCount(m_type); ++j) {
        const std::pair<int, int> range = ItemRange(m_type, j);
        const int divisor = ItemDivisor(m_type, j);
        const std::size_t column = *offset + static_cast<std::size_t>(j);

        // One point per record at the record's index; a record too short for this quantity
        // gives no point.
        QVector<QPointF> points;
        points.reserve(static_cast<int>(m_historyRecords.size()));
        for (std::size_t index = 0; index < m_historyRecords.size(); ++index) {
            const std::vector<int>& record = m_historyRecords[index];
            if (column < record.size())
                points.append(QPointF(static_cast<double>(index), record[column] * 1.0 / divisor));
        }

        auto* item = new QListWidgetItem(ui->listWidget);
        QChart* chart = MakeChart(ItemLabel(m_type, j), points, recordCount, range.first, range.second);
        auto* view = new QChartView(chart, this);
        view->setRenderHint(QPainter::Antialiasing);
        item->setSizeHint(QSize(side, side));
        ui->listWidget->setItemWidget(item, view);
    }
}

void Device_Sensorinfo::drawData() {}

void Device_Sensorinfo::inittypedata()
{
    // The type-name table has six entries: a type outside them has no name.
    ui->label_title->setText(IsSensorType(m_type) ? m_kzString->typeName(m_type - 1) : QString());

    const std::vector<int> values = TypeValues(sensorDataTypes, sensorDataValues, m_type);

    // The previous grid goes, widgets first.
    if (QLayout* old = ui->widget_sensor->layout()) {
        while (QLayoutItem* item = old->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                widget->setParent(nullptr);
                delete widget;
            }
            delete item;
        }
        delete old;
    }

    auto* grid = new QGridLayout;
    const int w = width();
    int column = 0;
    int rows = 1;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const int i = static_cast<int>(k);
        if (column == kColumns) {
            ++rows;
            column = 0;
        }

        auto* name = new QLabel(ui->widget_sensor);
        name->setWordWrap(true);
        name->setMinimumWidth(w / 2);
        name->setMinimumHeight(kLabelMinimumHeight);
        name->setText(ItemLabel(m_type, i));
        name->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        name->setStyleSheet(QString::fromLatin1(kNameStyle));
        grid->addWidget(name, 2 * (i / 2) + 1, column);

        auto* value = new QLabel(ui->widget_sensor);
        value->setMinimumWidth(w / 2);
        value->setMinimumHeight(kLabelMinimumHeight);
        value->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        value->setText(ValueText(values[k], ItemDivisor(m_type, i)));
        value->setStyleSheet(QString::fromLatin1(kValueStyle));
        grid->addWidget(value, 2 * (i / 2) + 2, column);

        ++column;
    }
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(kGridVerticalSpacing);
    grid->setHorizontalSpacing(0);
    ui->widget_sensor->setLayout(grid);
    // New labels on a page that is already shown (a refresh) stay hidden until the event loop
    // shows them, and a hidden label takes no room in the grid: they are shown here, so that the
    // grid is measured at every refresh as it is when the page opens.
    for (int index = 0; index < grid->count(); ++index)
        grid->itemAt(index)->widget()->show();
    // 40 px per row pair, or more where the labels' fonts need it: a value is never cut off.
    ui->widget_sensor->setFixedHeight(std::max(kRowPairHeight * rows, grid->sizeHint().height()));
}

void Device_Sensorinfo::loadSensorinfo()
{
    readLiveData();
}

bool Device_Sensorinfo::readLiveData()
{
    if (m_kzSensor == nullptr)
        return false;

    sensorDataByType.clear();
    sensorDataTypes.clear();
    sensorDataValues.clear();
    int address = 1;
    const int result = m_kzSensor->ReadSensorData(sensorDataTypes, sensorDataValues, &address);
    if (result != KzResult::Ok) {
        reportReadFailure(result);
        return false;
    }
    m_kzSensor->m_modbusAddress = address;
    if (!sensorDataTypes.empty() && !sensorDataValues.empty()) {
        inittypedata();
        return true;
    }
    Toast::showTip(tr("Data read is empty"), this);
    return false;
}

void Device_Sensorinfo::loadSensorhistoryinfo()
{
    readHistory();
}

bool Device_Sensorinfo::readHistory()
{
    if (m_kzSensor == nullptr)
        return false;

    m_historyTypes.clear();
    m_historyRecords.clear();
    uint16_t headerWord = 0; // not used by the page
    const int result = m_kzSensor->ReadSensorHIData(m_historyTypes, m_historyRecords, &headerWord);
    if (result != KzResult::Ok) {
        reportReadFailure(result);
        return false;
    }
    if (!m_historyTypes.empty() && !m_historyRecords.empty()) {
        showsensorinfo();
        return true;
    }
    ui->listWidget->clear();
    Toast::showTip(tr("Data read is empty"), this);
    return false;
}

void Device_Sensorinfo::reportReadFailure(int result)
{
    switch (result) {
    case KzResult::DevicePasswordRequired:
    case KzResult::DevicePasswordRejected:
        // The main window asks for the communication password on these; nothing here.
        return;
    case KzResult::DevicePasswordNotSet: {
        // The program keys its requests with a password the sensor does not have.
        const QMessageBox::StandardButton answer =
            QMessageBox::information(nullptr, tr("tip"), tr("Delete software password?"),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        if (answer == QMessageBox::Yes && m_kzSensor != nullptr)
            m_kzSensor->SetPassword(std::wstring(), false);
        return;
    }
    default:
        Toast::showTip(tr("Data read error") + QString::number(result), this);
        return;
    }
}

void Device_Sensorinfo::on_pbt_refresh_clicked()
{
    // Both reads run whatever the first gave. Only a refresh whose two reads brought data is
    // reported as done; otherwise the reads' own messages are the last thing shown (a newer toast
    // would cover them) and the page keeps what it showed where a read failed.
    const bool live = readLiveData();
    const bool history = readHistory();
    if (live && history)
        Toast::showTip(tr("Data refresh is complete"), this);
}

void Device_Sensorinfo::sampleSensorHIdata()
{
    // One sample record of all six types, in type order.
    const std::vector<std::vector<int>> runs = {
        {48, 49, 50, 51, 52, 53, 54, 55, 56}, {60}, {4000}, {1152}, {-35, 65}, {65501, 65, 48, 0},
    };
    std::vector<int> record;
    for (std::size_t index = 0; index < runs.size(); ++index) {
        m_historyTypes.push_back(static_cast<uint16_t>(kFirstSensorType + static_cast<int>(index)));
        record.insert(record.end(), runs[index].begin(), runs[index].end());
    }
    m_historyRecords.push_back(std::move(record));
}
