/*
 * Builds the firmware file list page. The constructor wires an HTTP client and asks for the list
 * document. postFinishSlot parses a 200 reply into m_vecFirmwareList, and showfilelst rebuilds one
 * row per record. A row button's click goes to on_state_clicked, which finds that row's progress
 * bar by the index in its object name, then downloads or deletes according to the button's style
 * sheet. m_requestKind tells the reply slot whether the list request is the current one.
 * m_currentIndex, m_stateButton and m_progressBar hold the row being worked on until finishRow
 * puts it back.
 */
#include "device_firmwarelst.h"
#include "ui_device_firmwarelst.h"

#include "firmwarefile.h"
#include "firmwarelist.h"
#include "httpclient.h"
#include "listrows.h"

#include <QDebug>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

// Button looks are compared by string equality in on_state_clicked, so a row's style must be set
// from these constants exactly; any style other than the download one is taken as delete.
const QString Device_Firmwarelst::kDownloadStyle =
    QStringLiteral("image: url(:/img/drawable-xxxhdpi/cloud download.png);border:0px;");
const QString Device_Firmwarelst::kDeleteStyle = QStringLiteral("image: url(:/img/drawable-xxxhdpi/delete.png);border:0px;");

namespace {

const QString kTypeLabelStyle =
    QStringLiteral("QLabel{font-family:\"Droid Sans Fallback\";font-size:16px;color:#000000;}");
const QString kFileLabelStyle =
    QStringLiteral("QLabel{font-family:\"Droid Sans Fallback\";font-size:14px;color:#000000;}");

// The file name of a row: the stored name without its extension (the last 4 characters); a name
// shorter than that is shown whole.
QString ShownFileName(const QString& name)
{
    // Example: "fw_1.bin" (8 characters) shows as "fw_1", while "abc" stays "abc"; any 4-character
    // tail is cut, whether it is an extension or not.
    return name.size() >= 4 ? name.left(name.size() - 4) : name;
}

// The second "_"-separated part of an object name as a decimal number, or -1.
int IndexInName(const QString& name)
{
    // Example: "psbar_3" gives 3 and "lblstate_12" gives 12; "psbar_x" or a name with no "_" gives
    // -1, and parts after a second underscore are ignored ("a_3_b" gives 3).
    const QStringList parts = name.split(QLatin1Char('_'));
    if (parts.size() < 2)
        return -1;
    bool ok = false;
    const int index = parts.at(1).toInt(&ok, 10);
    return ok ? index : -1;
}

} // namespace

// The walk goes one recursion level per generation and builds a fresh list on every call;
// on_state_clicked walks it once per click.
QList<QObject*> AllChildren(QObject* parent)
{
    QList<QObject*> all;
    if (parent == nullptr)
        return all;
    const QObjectList& children = parent->children();
    all.append(children);
    for (QObject* child : children)
        all.append(AllChildren(child));
    return all;
}

Device_Firmwarelst::Device_Firmwarelst(QWidget* parent)
    : QWidget(parent),
      ui(new Ui_Device_Firmwarelst),
      m_httpClient(nullptr),
      m_requestKind(0),
      m_currentIndex(-1),
      m_progressBar(nullptr),
      m_stateButton(nullptr)
{
    // WA_DeleteOnClose makes close() also delete the page, which runs the destructor and frees the
    // HTTP client.
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint);
    ui->widget_3->setStyleSheet(QStringLiteral("QWidget#widget_3{border:0px;border-image: url(:/img/bg.png);}"));

    // The client must exist before getSensorfirmwarelst, which calls through m_httpClient with no
    // null check.
    initHttpsclient();
    getSensorfirmwarelst();
}

Device_Firmwarelst::~Device_Firmwarelst()
{
    // The client was made without a parent, so the page deletes it itself.
    delete m_httpClient;
    m_httpClient = nullptr;
    delete ui;
}

void Device_Firmwarelst::initHttpsclient()
{
    m_httpClient = new HttpClient();
    connect(m_httpClient, &HttpClient::postFinish, this, &Device_Firmwarelst::postFinishSlot);
    connect(m_httpClient, &HttpClient::postfileFinish, this, &Device_Firmwarelst::postfileFinishSlot);
    connect(m_httpClient, &HttpClient::postProgress, this, &Device_Firmwarelst::postProgressSlot);
    connect(m_httpClient, &HttpClient::httpError, this, &Device_Firmwarelst::httpErrorSlot);
}

void Device_Firmwarelst::on_pbt_return_clicked()
{
    close();
}

void Device_Firmwarelst::on_state_clicked()
{
    // sender() is null when the method is called directly rather than through a button's clicked
    // signal; the row chosen by an earlier click, if any, is then worked on again.
    QObject* source = sender();
    // Only a sender named "lblstate_<n>" picks a new row; any other sender reuses the current row.
    if (source != nullptr && source->objectName().split(QLatin1Char('_')).first() == QLatin1String("lblstate")) {
        const int index = IndexInName(source->objectName());
        // A row past the end of the list (the list was replaced while the page showed it) does
        // nothing.
        if (index < 0 || index >= m_vecFirmwareList.size())
            return;
        // One download at a time: a running one is abandoned and its row put back.
        if (m_httpClient->isDownloading()) {
            m_httpClient->abortDownload();
            // finishRow acts on m_stateButton and m_progressBar, which still point at the
            // abandoned row here; the new row is stored only below, so this order matters.
            finishRow(kDownloadStyle);
        }
        m_stateButton = qobject_cast<QPushButton*>(source);
        m_currentIndex = index;
    }
    if (m_currentIndex == -1)
        return;

    // The bar is matched by class name and by the index in its object name among all descendants;
    // if nothing matches, m_progressBar keeps its earlier value.
    for (QObject* object : AllChildren(this)) {
        if (QLatin1String(object->metaObject()->className()) == QLatin1String("QProgressBar") &&
            IndexInName(object->objectName()) == m_currentIndex)
            m_progressBar = static_cast<QProgressBar*>(object);
    }
    if (m_stateButton != nullptr)
        m_stateButton->hide();
    if (m_progressBar != nullptr)
        m_progressBar->show();

    // A missing button, or any style other than the download one, leads to delete.
    if (m_stateButton != nullptr && m_stateButton->styleSheet() == kDownloadStyle)
        downloadSensorfirmware();
    else
        deleteSensorfirmware();
}

void Device_Firmwarelst::getSensorfirmwarelst()
{
    // Kind 0 marks the list request, so that postFinishSlot takes the reply; a download sets 1.
    m_requestKind = 0;
    m_httpClient->request(HttpClient::ListRequest, FirmwareListUrl(), QString(), QString());
}

void Device_Firmwarelst::downloadSensorfirmware()
{
    // This is set before the checks, so even a refused download keeps a later list reply from
    // being taken until getSensorfirmwarelst sets 0 again.
    m_requestKind = 1;
    if (m_vecFirmwareList.isEmpty() || m_currentIndex == -1 || m_currentIndex >= m_vecFirmwareList.size())
        return;
    const FirmwareRecord& record = m_vecFirmwareList.at(m_currentIndex);
    // Only an https url whose last segment is a plain file name is fetched.
    if (!IsAllowedFirmwareUrl(record.url) || FirmwareStoreName(record).isEmpty()) {
        qDebug() << "refused firmware url" << record.url;
        finishRow(kDownloadStyle);
        return;
    }
    // The record is copied because a list reply may replace m_vecFirmwareList before the file
    // arrives; postfileFinishSlot checks the digest against this copy.
    m_download = record;
    m_httpClient->request(HttpClient::Download, record.url, FirmwareFolderPath(),
                          QString::fromLatin1(kFileListTemporaryName));
    if (!m_httpClient->isDownloading()) // the temporary file could not be made
        finishRow(kDownloadStyle);
}

void Device_Firmwarelst::showfilelst()
{
    // The rows mirror the list: rows of an earlier reply go first.
    if (ui->widget_show->layout() != nullptr)
        clearRows();
    if (m_vecFirmwareList.isEmpty())
        return;
    // Row widgets get the card as parent and are also kept in m_rowWidgets so that clearRows can
    // delete them; the layout only arranges them.
    auto* layout = new QVBoxLayout();
    QWidget* card = ui->widget_show;
    for (int i = 0; i < m_vecFirmwareList.size(); ++i) {
        const FirmwareRecord& record = m_vecFirmwareList.at(i);

        auto* type = new QLabel(record.type, card);
        type->setMinimumHeight(45);
        type->setStyleSheet(kTypeLabelStyle);
        layout->addWidget(type);

        QFrame* separator = NewRowSeparator(card);
        layout->addWidget(separator);

        auto* row = new QHBoxLayout();
        auto* file = new QLabel(ShownFileName(FileNameFromPath(record.url)), card);
        file->setMinimumHeight(45);
        file->setStyleSheet(kFileLabelStyle);
        row->addWidget(file);

        auto* bar = new QProgressBar(card);
        // The index suffix links a row's bar to its button: on_state_clicked reads the number from
        // the button's name and finds the bar by it. Example: row 2 gets "psbar_2" and
        // "lblstate_2".
        bar->setObjectName(QStringLiteral("psbar_") + QString::number(i));
        bar->setFixedSize(100, 20);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->setOrientation(Qt::Horizontal);
        bar->hide();
        row->addWidget(bar);

        const QString storeName = FirmwareStoreName(record);
        const QString path = FirmwareFolderPath() + QLatin1Char('/') + storeName;
        qDebug() << "destfile" << path;
        auto* button = new QPushButton(card);
        button->setObjectName(QStringLiteral("lblstate_") + QString::number(i));
        button->setFixedSize(45, 24);
        button->setText(QString());
        // The delete look is chosen only when a file with the record's store name already exists
        // in the firmware folder; an empty store name always shows the download look.
        button->setStyleSheet(!storeName.isEmpty() && IsFile(path) ? kDeleteStyle : kDownloadStyle);
        connect(button, &QPushButton::clicked, this, &Device_Firmwarelst::on_state_clicked);
        row->addWidget(button);
        layout->addLayout(row);

        m_rowWidgets << type << separator << file << bar << button;
    }
    layout->setContentsMargins(9, 9, 9, 9);
    layout->setSpacing(6);
    card->setLayout(layout);
}

void Device_Firmwarelst::deleteSensorfirmware()
{
    if (m_vecFirmwareList.isEmpty() || m_currentIndex == -1 || m_currentIndex >= m_vecFirmwareList.size())
        return;
    // Only a file of the record's own name in the firmware folder is removed.
    const QString storeName = FirmwareStoreName(m_vecFirmwareList.at(m_currentIndex));
    const QString path = FirmwareFolderPath() + QLatin1Char('/') + storeName;
    if (!storeName.isEmpty() && IsFile(path))
        QFile::remove(path);
    finishRow(kDownloadStyle);
}

void Device_Firmwarelst::postFinishSlot(int statusCode, QByteArray& response)
{
    // When m_requestKind is not 0 the reply is not treated as a list, and an empty body changes
    // nothing.
    if (response.isEmpty() || m_requestKind != 0)
        return;
    // A non-200 status empties both the list and the rows, whereas a 200 reply that cannot be read
    // keeps both.
    if (statusCode != 200) {
        m_vecFirmwareList.clear();
        showfilelst();
        return;
    }
    // A document that cannot be read leaves the list as it was.
    FirmwareListReading reading = ReadFirmwareList(response);
    if (!reading.ok) {
        qDebug() << "firmware list refused:" << reading.error;
        return;
    }
    for (const FirmwareRecord& record : qAsConst(reading.records)) {
        qDebug() << record.type;
        qDebug() << record.version;
        qDebug() << record.url;
        qDebug() << record.md5;
    }
    // The records are moved only after they have been logged.
    m_vecFirmwareList = std::move(reading.records);
    showfilelst();
}

void Device_Firmwarelst::postfileFinishSlot(int statusCode)
{
    // The temporary file sits in the firmware folder, where the request in downloadSensorfirmware
    // put it.
    const QString temporary = QString::fromLatin1(kFileListTemporaryName);
    QString style = kDownloadStyle;
    // Example: status 200, digest equal and rename done turns the button to delete. Any failed
    // step, including a non-200 status, keeps the download look, and the temporary file is
    // removed.
    if (statusCode == 200) {
        // Only the published file is kept: a download whose digest differs is thrown away.
        const QString storeName = FirmwareStoreName(m_download);
        if (!storeName.isEmpty() &&
            FirmwareMd5Matches(FirmwareFolderPath() + QLatin1Char('/') + temporary, m_download.md5) &&
            ReplaceFirmwareFile(temporary, storeName))
            style = kDeleteStyle;
    }
    if (style != kDeleteStyle)
        QFile::remove(FirmwareFolderPath() + QLatin1Char('/') + temporary);
    finishRow(style);
}

// Network errors are not shown on the page.
void Device_Firmwarelst::httpErrorSlot(QNetworkReply::NetworkError /*err*/) {}

void Device_Firmwarelst::postProgressSlot(int progress)
{
    if (m_progressBar == nullptr)
        return;
    // The bar's range is 0 to 100, so progress is treated as a percentage.
    m_progressBar->setMaximum(100);
    m_progressBar->setValue(progress);
}

void Device_Firmwarelst::on_pushButton_clicked()
{
    m_currentIndex = -1;
    // Rows are removed at once rather than when the reply arrives, so no row button can be clicked
    // during the refresh.
    clearRows();
    getSensorfirmwarelst();
}

void Device_Firmwarelst::clearRows()
{
    // Row widgets are deleted through m_rowWidgets. The remaining layout items are then taken and
    // deleted with the layout itself, because QWidget::setLayout in showfilelst will not set a new
    // layout while one is installed.
    qDeleteAll(m_rowWidgets);
    m_rowWidgets.clear();
    if (QLayout* layout = ui->widget_show->layout()) {
        qDebug() << layout->count();
        while (QLayoutItem* item = layout->takeAt(0))
            delete item;
        delete layout;
    }
    // Pointers into the deleted rows are dropped, so that finishRow and postProgressSlot do not
    // touch them.
    m_currentIndex = -1;
    m_progressBar = nullptr;
    m_stateButton = nullptr;
}

void Device_Firmwarelst::finishRow(const QString& style)
{
    // Either pointer may be null (no row picked yet, or rows cleared); a null one is skipped.
    if (m_stateButton != nullptr) {
        m_stateButton->show();
        m_stateButton->setStyleSheet(style);
    }
    if (m_progressBar != nullptr)
        m_progressBar->hide();
}
