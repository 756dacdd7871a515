#include "loadingdialog.h"

#include "modalchildguard.h"
#include "ui_loadingdialog.h"

#include <QMovie>
#include <QRect>

namespace {
constexpr int kSpinnerSide = 100;
}

LoadingDialog::LoadingDialog(QWidget* parent) : QWidget(parent), ui(new Ui_LoadingDialog)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    // Paints the background its opener's style sheet gives it (a Q_OBJECT subclass of QWidget
    // paints none otherwise), so the covered area is shaded.
    setAttribute(Qt::WA_StyledBackground);
    ModalChildGuard::install();

    m_movie = new QMovie(QStringLiteral(":/img/loading.gif"), QByteArray(), this);
    m_movie->setBackgroundColor(Qt::transparent);
    ui->label->setMovie(m_movie);
    m_movie->start();

    ui->label->setFixedSize(kSpinnerSide, kSpinnerSide);
    ui->label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

LoadingDialog::~LoadingDialog()
{
    delete ui;
}

LoadingDialog* LoadingDialog::showOver(QWidget* parent, const QRect& area)
{
    auto* overlay = new LoadingDialog(parent);
    overlay->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 40%);"));
    overlay->setGeometry(area);
    overlay->show();
    return overlay;
}
