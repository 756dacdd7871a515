#include "device_search.h"

#include "KzSensor.h"
#include "KzString.h"
#include "globals.h"
#include "loadingdialog.h"
#include "thread.h"
#include "ui_device_search.h"

#include <QCloseEvent>
#include <QColor>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidgetItem>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QSpacerItem>
#include <QTimer>

#include <algorithm>

namespace {

// The controller types of the three sensor models; a found record of any other type is skipped.
constexpr int kModelRaDoEla = 0x5062;
constexpr int kModelKzusMw = 0x5162;
constexpr int kModelKzUswd = 0x5262;

// Record kinds the dialog takes (1: found by the search).
constexpr int kKindUnknown = 0;
constexpr int kKindSearched = 1;

// How the new sensor reaches the station: TCP (send mode 0) to the access-point address
// (network adapter 2).
constexpr int kSendModeTcp = 0;
constexpr int kAdapterAccessPoint = 2;

constexpr int kPageList = 0;
constexpr int kPageNothingFound = 1;

bool IsAcceptedRecord(const KZ_ONLINE_DEVICE& record)
{
    const bool kindOk = record.kind == kKindUnknown || record.kind == kKindSearched;
    const bool modelOk = record.controllerType == kModelRaDoEla || record.controllerType == kModelKzusMw ||
                         record.controllerType == kModelKzUswd;
    return kindOk && modelOk;
}

// A fixed wide-character field up to its first NUL, never past its end.
template <std::size_t N>
std::wstring FieldText(const wchar_t (&field)[N])
{
    const wchar_t* end = std::find(field, field + N, L'\0');
    return std::wstring(field, end);
}

} // namespace

Device_Search::Device_Search(QWidget* parent) : Device_Search(parent, Timing()) {}

Device_Search::Device_Search(QWidget* parent, Timing timing)
    : QWidget(parent), ui(new Ui_Device_Search), m_timer(nullptr), m_parent(parent), m_timing(timing)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);

    initlistdevice();

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &Device_Search::slotTimeout);

    if (m_parent != nullptr) {
        const QRect area = m_parent->rect();
        ui->widget_2->setMinimumWidth(static_cast<int>(area.width() * 0.9));
        ui->widget_2->setMinimumHeight(static_cast<int>(area.height() * 0.5));
    }

    // The search starts at once, before the opener sizes and shows the dialog.
    searchDevice();
}

Device_Search::~Device_Search()
{
    stopSearch();
    emit setSearchclose();
    delete ui;
}

void Device_Search::paintEvent(QPaintEvent* /*event*/)
{
    // The veil: the page beneath shows through darkened.
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 128));
}

void Device_Search::closeEvent(QCloseEvent* event)
{
    // Whatever closes the dialog, the search ends here: no result may arrive between the close
    // and the deletion that follows it.
    stopSearch();
    closeLoading();
    QWidget::closeEvent(event);
}

void Device_Search::on_ptb_refresh_clicked()
{
    searchDevice();
}

void Device_Search::on_ptb_cancel_clicked()
{
    // The thread is stopped first, so that no result it still delivers connects a sensor again.
    stopSearch();
    ClearConnectedSensor();
    close();
}

void Device_Search::on_ptb_ok_clicked()
{
    close();
}

void Device_Search::on_ptb_add_clicked()
{
    close();
}

void Device_Search::createSensor(QString str, bool connect)
{
    auto* item = new QListWidgetItem(ui->listdevice);

    auto* row = new QWidget(ui->listdevice);
    row->setStyleSheet(QStringLiteral("QWidget{color: #000000;border-radius: 0px;}"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* text = new QLabel(str, row);
    text->setStyleSheet(QStringLiteral("QLabel{color: #000000;font-family:\"Droid Sans Fallback\";}"));
    layout->addWidget(text);

    // The blank between the text and the status gives way first when the row is narrow: a long
    // model name and a 16-character barcode still show whole (the barcode tells stations apart).
    layout->addSpacerItem(new QSpacerItem(50, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    auto* status = new QLabel(row);
    if (connect) {
        status->setText(tr("connected"));
        status->setStyleSheet(QStringLiteral("QLabel{color: #00FF00;font-family:\"Droid Sans Fallback\";}"));
    } else {
        status->setText(tr("not connected"));
        status->setStyleSheet(QStringLiteral("QLabel{color: #FF0000;font-family:\"Droid Sans Fallback\";}"));
    }
    layout->addWidget(status);

    ui->listdevice->setItemWidget(item, row);
}

void Device_Search::initlistdevice()
{
    ui->listdevice->setWindowTitle(QString());
    ui->listdevice->setViewMode(QListView::ListMode);
    ui->listdevice->setFlow(QListView::TopToBottom);
    ui->listdevice->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->listdevice->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->listdevice->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void Device_Search::clearDevice()
{
    if (ui->listdevice->count() > 0)
        ui->listdevice->clear();
}

void Device_Search::searchDevice()
{
    m_timeoutCount = 0;
    if (m_searchThread != nullptr) {
        QMutexLocker lock(m_mutex.get());
        m_vecDeviceList.clear();
    } else {
        m_vecDeviceList.clear();
    }

    ui->ptb_refresh->setEnabled(false);
    ui->ptb_add->setEnabled(false);
    ui->stackedWidget->setCurrentIndex(kPageList);

    if (m_loadingDialog == nullptr)
        m_loadingDialog = LoadingDialog::showOver(this, m_parent != nullptr ? m_parent->rect() : rect());

    if (m_mutex == nullptr)
        m_mutex = std::make_unique<QMutex>();

    if (m_searchThread == nullptr) {
        // The constructor empties the list; no thread writes it yet.
        m_searchThread = std::make_unique<AsyncSearchControllers>(
            m_mutex.get(), m_vecDeviceList, static_cast<uint32_t>(m_timing.searchWindow.count()));
        const QPointer<AsyncSearchControllers> thread(m_searchThread.get());
        // Emitted on the worker thread, delivered queued on the GUI thread.
        connect(m_searchThread.get(), &AsyncSearchControllers::resultReady, this,
                [this, thread]() { searchResultArrived(thread); });
    }
    if (m_searchThread == nullptr) {
        qDebug() << "AsyncSearchControllers error";
    } else if (!m_searchThread->isRunning()) {
        m_searchThread->start();
    }

    if (!m_timer->isActive())
        m_timer->start(static_cast<int>(m_timing.pollInterval.count()));
}

void Device_Search::slotTimeout()
{
    if (m_kzSensor != nullptr) {
        qDebug() << "m_kzSensor<>NULL";
        ui->ptb_refresh->setEnabled(true);
        m_timer->stop();
        closeLoading();
        return;
    }

    ++m_timeoutCount;
    if (m_timeoutCount >= m_timing.giveUpPolls) {
        stopSearchThread();
        closeLoading();
        ui->stackedWidget->setCurrentIndex(kPageNothingFound);
        ui->ptb_refresh->setEnabled(true);
        m_timeoutCount = 0;
    }
}

void Device_Search::searchResultArrived(const QPointer<AsyncSearchControllers>& thread)
{
    // A result queued by a search that has ended since (given up, handled, cancelled) is late:
    // the user has been told the outcome, and it must not connect a sensor now.
    if (thread == nullptr || thread.data() != m_searchThread.get()) {
        qDebug() << "late search result ignored";
        return;
    }
    refreshDeviceList();
}

void Device_Search::refreshDeviceList()
{
    clearDevice();
    ClearConnectedSensor();

    bool empty = true;
    if (m_mutex != nullptr) {
        QMutexLocker lock(m_mutex.get());
        empty = m_vecDeviceList.empty();
    } else {
        empty = m_vecDeviceList.empty();
    }
    if (empty) {
        qDebug() << "m_vecDeviceList size 0";
        return;
    }

    // From here on nobody else writes the list: it is read without the lock.
    stopSearch();
    closeLoading();

    for (KZ_ONLINE_DEVICE& record : m_vecDeviceList) {
        if (!IsAcceptedRecord(record))
            continue;
        connectRecord(record);
        const QString text = ModelNameFromCode(record.controllerType) + QStringLiteral(" ") +
                             QString::fromStdWString(FieldText(record.barcode)) + QStringLiteral(" ");
        createSensor(text, true);
        ui->ptb_add->setEnabled(true);
        ui->ptb_refresh->setEnabled(true);
    }

    if (m_kzSensor == nullptr) {
        ui->stackedWidget->setCurrentIndex(kPageNothingFound);
        ui->ptb_refresh->setEnabled(true);
        m_timeoutCount = 0;
    }
}

void Device_Search::connectRecord(KZ_ONLINE_DEVICE& record)
{
    auto* sensor = new KzSensor();
    // The station's access-point settings (its address among them) go over to the sensor. A
    // record handed over before keeps the sensor's default record.
    if (KzAPProperty* ap = record.TakeApProperty(); ap != nullptr)
        sensor->ReplaceApProperty(ap);

    KzBaseProperty& base = *sensor->m_baseProperty;
    base.pid = FieldText(record.pid);
    base.barcode = FieldText(record.barcode);
    base.controllertype = record.controllerType;
    base.sendmode = kSendModeTcp;
    base.networkadapter = kAdapterAccessPoint;
    base.port = record.port;

    ReplaceConnectedSensor(sensor); // deletes the sensor made for an earlier record
}

void Device_Search::stopSearch()
{
    if (m_timer != nullptr && m_timer->isActive())
        m_timer->stop();
    stopSearchThread();
}

void Device_Search::stopSearchThread()
{
    if (m_searchThread == nullptr)
        return;
    m_searchThread->stop(); // waits for the current pass to end
    // stop() does nothing for a thread that was never started or has just been started and is
    // not running yet; wait() covers both before the object goes.
    m_searchThread->wait();
    m_searchThread.reset();
}

void Device_Search::closeLoading()
{
    if (m_loadingDialog != nullptr) {
        m_loadingDialog->close();
        m_loadingDialog = nullptr;
    }
}
