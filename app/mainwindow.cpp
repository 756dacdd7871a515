#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "KzResult.h"
#include "KzSensor.h"
#include "KzString.h"
#include "device_clearpass.h"
#include "device_search.h"
#include "device_sensorinfo.h"
#include "device_setup.h"
#include "globals.h"
#include "startup.h"
#include "toast.h"

#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QListWidgetItem>
#include <QPushButton>
#include <QScroller>
#include <QStringList>
#include <QStyle>

#include <algorithm>
#include <vector>

namespace {

constexpr int kFlowButtonSize = 64;
constexpr int kCardGap = 18;          // the list's spacing around and between two cards
constexpr int kValueCells = 4;
constexpr int kDustType = 1;
constexpr int kWindType = 6;
constexpr int kWindDirectionIndex = 3;
constexpr int kWindDirections = 8;    // north .. northwest
constexpr double kTspFactor = 1.25;   // TSP shown as PM10 x 1.25

const char* const kTitleStyle =
    "QLabel{font-family :\"Droid Sans Fallback\";font-size: 16px;color: #000000;}";
const char* const kStatusOnStyle =
    "QLabel{font-family :\"Droid Sans Fallback\";font-size: 16px;color: #00FF00;}";
const char* const kStatusOffStyle =
    "QLabel{font-family :\"Droid Sans Fallback\";font-size: 16px;color: #999999;}";
const char* const kCellStyle =
    "QLabel{font-family :\"Droid Sans Fallback\";font-size: 14px;color: #000000;}";
const char* const kCardStyle =
    "QWidget{color: #000000;background-color: rgba(255, 255, 255, 35%);border-radius: 8px;}";

// A sensor type the catalogue knows (1 to 6): one with values. Only these have a name and a
// display flag (six-entry tables, index type - 1).
bool IsKnownType(int type)
{
    return ItemCount(type) > 0;
}

// The display flag of a type; a type outside the table is not shown.
bool TypeEnabled(int type)
{
    return IsKnownType(type) && sensorTypeEnabled.value(type - 1, false);
}

// What one of the four value cells of a card shows: a name, and which of the type's values
// (index, -1 for an empty cell) in which way.
struct CardCell {
    QString name;
    int index = -1;
    double factor = 1.0;
    bool direction = false; // the wind direction 0..7, shown by its name
};

std::vector<CardCell> CellsOf(int type)
{
    std::vector<CardCell> cells(kValueCells);
    const KzString* catalogue = m_kzString;
    auto inParentheses = [](const QString& unit) { return QLatin1Char('(') + unit + QLatin1Char(')'); };
    if (type == kDustType) {
        cells[0] = {catalogue->valueName(kDustType, 1) + inParentheses(catalogue->m_unitPpm), 1, 1.0, false};
        cells[1] = {catalogue->valueName(kDustType, 2) + inParentheses(catalogue->m_unitPpm), 2, 1.0, false};
        cells[2] = {QStringLiteral("TSP"), 2, kTspFactor, false};
    } else if (type == kWindType) {
        cells[0] = {catalogue->valueName(kWindType, 0) + inParentheses(catalogue->m_unitMs), 0, 1.0, false};
        cells[1] = {catalogue->valueName(kWindType, 1) + inParentheses(catalogue->m_unitLevel), 1, 1.0, false};
        cells[2] = {catalogue->valueName(kWindType, kWindDirectionIndex), kWindDirectionIndex, 1.0, true};
    } else {
        for (int k = 0; k < kValueCells; ++k)
            cells[static_cast<size_t>(k)] = {ItemLabel(type, k), k, 1.0, false};
    }
    return cells;
}

QString CellValueText(const CardCell& cell, int type, bool enabled, const std::vector<int>& values)
{
    if (cell.index < 0)
        return QString();
    if (cell.index >= static_cast<int>(values.size()))
        return QStringLiteral(" ");
    if (!enabled)
        return QStringLiteral("-");
    const double raw = values[static_cast<size_t>(cell.index)];
    if (cell.direction) {
        const int direction = static_cast<int>(raw * 1.0 / ItemDivisor(type, cell.index));
        if (direction < 0 || direction >= kWindDirections)
            return QStringLiteral(" ");
        return m_kzString->windDirectionName(direction);
    }
    return QString::number(raw * cell.factor / ItemDivisor(type, cell.index), 'g', 6);
}

QLabel* MakeCardLabel(const QString& text, bool wordWrap, bool centred, const char* style, int cw,
                      QWidget* parent)
{
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setFamily(QStringLiteral("Droid Sans Fallback"));
    label->setFont(font);
    label->setWordWrap(wordWrap);
    label->setMinimumWidth(cw / 2);
    label->setMinimumHeight(cw / 5);
    if (centred)
        label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QString::fromLatin1(style));
    label->setText(text);
    return label;
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui_MainWindow)
{
    ui->setupUi(this);
    setWindowFlags(Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(width(), windowHeight);
    initLanguage();
    initPage();
    initSensorstate();
    createFlowbutton();
    initlistdevice();
    ui->stackedWidget->setCurrentIndex(1);
}

MainWindow::~MainWindow()
{
    // The pages still open over the window go with it (QWidget's destructor deletes them after
    // this one has run). Some of them signal their end to this window (the search dialog's
    // setSearchclose(), the settings menu's destroyed()), which would call loadSensorinfo() on a
    // window half destroyed and read the device while the program ends: cut every connection
    // from the window's descendants to the window first.
    const QList<QObject*> descendants = findChildren<QObject*>();
    for (QObject* object : descendants)
        QObject::disconnect(object, nullptr, this, nullptr);
    delete ui;
    ui = nullptr;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showEvent(QShowEvent* /*event*/)
{
    const int titleBarHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    qDebug() << "titleBar height:" << titleBarHeight;
    const int w = m_flowButton->width();
    const int h = m_flowButton->height();
    m_flowButton->move(windowWidth - w - w / 2, windowHeight - h - h / 2 - titleBarHeight);
    qDebug() << "windowWidth" << windowWidth << "windowHeight" << windowHeight;
}

void MainWindow::on_pushButton_clicked() {}

void MainWindow::initPage()
{
    ui->centralwidget->setStyleSheet(
        QStringLiteral("QWidget#centralwidget{border:0px;border-image: url(:/img/bg.png);}"));
}

void MainWindow::createFlowbutton()
{
    m_flowButton = new QPushButton(this);
    m_flowButton->setFixedSize(kFlowButtonSize, kFlowButtonSize);
    m_flowButton->setStyleSheet(
        QStringLiteral("QPushButton{border:0px;border-image: url(:/img/drawable-xhdpi/add.png);}"));
    connect(m_flowButton, &QPushButton::clicked, this, &MainWindow::flowpushbtnClicked);
}

void MainWindow::flowpushbtnClicked()
{
    auto* search = new Device_Search(this);
    search->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 40%);"));
    search->setGeometry(rect());
    search->show();
    connect(search, &Device_Search::setSearchclose, this, &MainWindow::loadSensorinfo);
}

void MainWindow::refreshpushbtnClicked() {}

void MainWindow::on_pbt_setup_clicked()
{
    auto* setup = new Device_Setup(this);
    setup->setGeometry(rect());
    setup->show();
    connect(setup, &QObject::destroyed, this, &MainWindow::loadSensorinfo);
}

void MainWindow::initLanguage()
{
    if (InstallLanguage())
        ui->retranslateUi(this);
}

void MainWindow::initSensorstate()
{
    sensorTypeEnabled.clear();
    for (int type = 1; type <= 6; ++type)
        sensorTypeEnabled.append(true);
    sensorTypeList.clear();
}

void MainWindow::loadSensorinfo()
{
    readLiveData();
}

bool MainWindow::readLiveData()
{
    if (m_kzSensor == nullptr)
        return false;

    int address = 1;
    sensorDataByType.clear();
    sensorDataTypes.clear();
    sensorDataValues.clear();
    const int result = m_kzSensor->ReadSensorData(sensorDataTypes, sensorDataValues, &address);

    if (result == KzResult::Ok) {
        m_kzSensor->m_modbusAddress = address;
        if (!sensorDataTypes.empty() && !sensorDataValues.empty()) {
            ui->stackedWidget->setCurrentIndex(0);
            refreshSensorinfo(0);
            return true;
        }
        Toast::showTip(tr("Data read is empty"), this);
    } else if (result == KzResult::DevicePasswordRequired || result == KzResult::DevicePasswordRejected) {
        // The sensor wants its communication password; it stays connected meanwhile.
        auto* dialog = new Device_Clearpass(1, this);
        connect(dialog, &Device_Clearpass::setclose, this, &MainWindow::passworddlgclose);
        dialog->setGeometry(rect());
        dialog->show();
    } else if (result == KzResult::DevicePasswordNotSet) {
        // Passed over: the sensor stays connected, nothing is shown.
    } else {
        ClearConnectedSensor();
        Toast::showTip(tr("Data read error") + QString::number(result), this);
    }
    return false;
}

void MainWindow::refreshSensorinfo(int /*mode*/)
{
    ui->listWidget->clear();
    const int cw = (ui->stackedWidget->width() - kCardGap) / 2;
    if (sensorDataTypes.empty() || sensorDataValues.empty())
        return;

    sensorTypeList.clear();
    size_t offset = 0;
    for (const uint16_t code : sensorDataTypes) {
        const int type = code;
        const int count = ItemCount(type);
        // The values of this type, as many as the reply holds (ItemCount of them when whole).
        const size_t begin = std::min(offset, sensorDataValues.size());
        const size_t end = std::min(offset + static_cast<size_t>(count), sensorDataValues.size());
        const std::vector<int> values(sensorDataValues.begin() + static_cast<std::ptrdiff_t>(begin),
                                      sensorDataValues.begin() + static_cast<std::ptrdiff_t>(end));
        offset += static_cast<size_t>(count);
        // A type the catalogue does not know has no name, no display flag and no values: no card.
        if (!IsKnownType(type)) {
            qDebug() << "no card for the unknown sensor type" << type;
            continue;
        }

        sensorTypeList.append(type);
        auto* item = new QListWidgetItem(ui->listWidget, QListWidgetItem::Type);
        auto* card = new QWidget(ui->listWidget);
        card->setObjectName(QStringLiteral("WContainer_") + QString::number(type));
        card->setStyleSheet(QString::fromLatin1(kCardStyle));
        auto* grid = new QGridLayout;

        QLabel* title = MakeCardLabel(m_kzString->typeName(type - 1), true, false, kTitleStyle, cw, card);
        title->setMargin(3);
        grid->addWidget(title, 0, 0);

        const bool enabled = TypeEnabled(type);
        QLabel* status = MakeCardLabel(enabled ? tr("connected") : tr("not connected"), true, true,
                                       enabled ? kStatusOnStyle : kStatusOffStyle, cw, card);
        grid->addWidget(status, 0, 1);

        const std::vector<CardCell> cells = CellsOf(type);
        for (int k = 0; k < kValueCells; ++k) {
            const CardCell& cell = cells[static_cast<size_t>(k)];
            const int row = 2 * (k / 2) + 1;
            const int column = k % 2;
            grid->addWidget(MakeCardLabel(cell.name, true, true, kCellStyle, cw, card), row, column);
            grid->addWidget(MakeCardLabel(CellValueText(cell, type, enabled, values), false, true,
                                          kCellStyle, cw, card),
                            row + 1, column);
        }

        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(0);
        grid->setVerticalSpacing(0);
        card->setLayout(grid);
        item->setSizeHint(QSize(cw, cw));
        ui->listWidget->setItemWidget(item, card);
    }
}

void MainWindow::initlistdevice()
{
    QListWidget* list = ui->listWidget;
    list->setViewMode(QListView::IconMode);
    list->setFlow(QListView::LeftToRight);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setSpacing(5);
    list->setMovement(QListView::Static);
    QScroller::grabGesture(list, QScroller::LeftMouseButtonGesture);
}

void MainWindow::clearDevice()
{
    if (ui->listWidget->count() > 0)
        ui->listWidget->clear();
}

void MainWindow::scrollChanged(int) {}

void MainWindow::on_listWidget_itemClicked(QListWidgetItem* item)
{
    QWidget* card = ui->listWidget->itemWidget(item);
    if (card == nullptr)
        return;
    const QStringList parts = card->objectName().split(QLatin1Char('_'));
    if (parts.size() < 2 || parts.at(0) != QLatin1String("WContainer"))
        return;
    bool ok = false;
    const int type = parts.at(1).toInt(&ok, 10);
    if (!ok || !IsKnownType(type))
        return;
    if (TypeEnabled(type)) {
        auto* page = new Device_Sensorinfo(type, this);
        page->setGeometry(rect());
        page->show();
    } else {
        Toast::showTip(tr("Device not turned on"), this);
    }
}

void MainWindow::on_pbt_refresh_clicked()
{
    if (m_kzSensor == nullptr) {
        Toast::showTip(tr("Device not connected"), this);
        return;
    }
    // Only a read that brought fresh values is reported as done. Otherwise the read's own answer
    // (its toast, the password prompt) is the last thing shown: a newer toast would cover it, and
    // the cards still show the old values.
    if (readLiveData())
        Toast::showTip(tr("Refresh data completed"), this);
}

void MainWindow::passworddlgclose(int mode)
{
    if (mode == 1) {
        ClearConnectedSensor();
        clearDevice();
    }
    loadSensorinfo();
}
