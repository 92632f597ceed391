/*
 * Shows a window-modal loading sheet over a parent window. startLoading reparents and places it
 * and empties its bar, updateProgress and updateSubTitle feed it while work runs, and endLoading
 * resets and closes it. The progress bar itself holds the progress in thousandths, which
 * progress() reads back. Cancel, Esc and the close button only post the cancel notification, so
 * the sheet stays up until endLoading.
 */
#include "Common/WindowController/ZKLoadingWndCtl.h"

#include "Platform/NotificationCenter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The bar's resolution: a progress of 0.4567 is stored as 457 and read back by progress() as
// 0.457.
constexpr int kProgressSteps = 1000;
}

ZKLoadingWndCtl::ZKLoadingWndCtl(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ZKLoadingWndCtl"));
    setWindowTitle(tr("Loading"));
    setWindowFlags(Qt::Sheet | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::WindowModal);
    setModal(true);
    setFixedWidth(440);

    m_lblPrgTip = new QLabel(this);
    QFont titleFont = m_lblPrgTip->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() + 1);
    m_lblPrgTip->setFont(titleFont);

    m_lblSaveProgress = new QLabel(this);
    m_lblSaveProgress->setTextFormat(Qt::PlainText);
    m_lblSaveProgress->setMinimumHeight(m_lblSaveProgress->fontMetrics().height());
    QPalette pal = m_lblSaveProgress->palette();
    QColor dim = pal.color(QPalette::WindowText);
    dim.setAlphaF(0.65f);
    pal.setColor(QPalette::WindowText, dim);
    m_lblSaveProgress->setPalette(pal);

    m_prgSaving = new QProgressBar(this);
    m_prgSaving->setRange(0, kProgressSteps);
    m_prgSaving->setTextVisible(false);

    m_btnCancel = new QPushButton(tr("Cancel"), this);
    m_btnCancel->setAutoDefault(false);
    connect(m_btnCancel, &QPushButton::clicked, this, &ZKLoadingWndCtl::cancelDown);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 16);
    layout->setSpacing(8);
    layout->addWidget(m_lblPrgTip);
    layout->addWidget(m_lblSaveProgress);
    layout->addWidget(m_prgSaving);
    layout->addSpacing(6);
    layout->addLayout(buttons);
}

void ZKLoadingWndCtl::startLoading(const QString& title, QWidget* parent)
{
    // setParent without flags would reset them, so the current flags are passed to keep the widget
    // a sheet-style dialog.
    if (parent && parentWidget() != parent) {
        const Qt::WindowFlags flags = windowFlags();
        setParent(parent, flags);
    }
    m_lblPrgTip->setText(title);
    setWindowTitle(title);
    m_prgSaving->setValue(0);
    m_subTitle.clear();
    showSubTitle();
    // A sheet that is already showing keeps its place and only gets the new title, an empty bar
    // and no sub-title.
    if (!isVisible()) {
        if (parent) {
            // adjustSize first, so width() is the laid-out width used for centring: horizontally
            // on the parent, 60 pixels below its top.
            adjustSize();
            const QRect p = parent->geometry();
            move(p.center().x() - width() / 2, p.top() + 60);
        }
        open();
    }
}

void ZKLoadingWndCtl::updateProgress(double progress)
{
    // Values outside 0 to 1 are clamped: 1.3 gives 1000 and -0.2 gives 0.
    m_prgSaving->setValue(int(std::lround(std::clamp(progress, 0.0, 1.0) * kProgressSteps)));
}

void ZKLoadingWndCtl::updateSubTitle(const QString& subTitle)
{
    // Empty text keeps the last sub-title; startLoading and endLoading clear it directly.
    if (subTitle.isEmpty())
        return;
    m_subTitle = subTitle;
    showSubTitle();
}

void ZKLoadingWndCtl::showSubTitle()
{
    // The width is at least 100 pixels, since the label may not be laid out yet. Eliding in the
    // middle keeps both ends of a long path, and the tooltip shows the full text.
    const int width = std::max(100, m_lblSaveProgress->width());
    m_lblSaveProgress->setText(m_lblSaveProgress->fontMetrics().elidedText(m_subTitle, Qt::ElideMiddle, width));
    m_lblSaveProgress->setToolTip(m_subTitle);
}

void ZKLoadingWndCtl::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Re-elided on each resize because the label's width follows the dialog's.
    showSubTitle();
}

void ZKLoadingWndCtl::endLoading()
{
    m_subTitle.clear();
    showSubTitle();
    m_prgSaving->setValue(0);
    // Only a visible sheet is closed, so a second endLoading just resets the fields.
    if (isVisible())
        done(QDialog::Accepted);
}

double ZKLoadingWndCtl::progress() const
{
    return double(m_prgSaving->value()) / kProgressSteps;
}

QString ZKLoadingWndCtl::title() const
{
    return m_lblPrgTip->text();
}

QString ZKLoadingWndCtl::subTitle() const
{
    return m_subTitle;
}

void ZKLoadingWndCtl::cancelDown()
{
    NotificationCenter::defaultCenter().postNotification(ZKLoadingPrgWndCanceledNotification);
}

void ZKLoadingWndCtl::reject()
{
    // QDialog::reject is not called, so this path never closes the sheet itself.
    cancelDown();
}
