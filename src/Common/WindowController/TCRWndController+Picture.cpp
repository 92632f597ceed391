// The edit window's picture box: how the item's picture is deinterlaced.
#include "Common/WindowController/TCRWndController.h"

#include "Common/WindowController/MainWndController.h"
#include "Media/LSMedia.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

// Adds the picture group only when the column uses a QVBoxLayout. Otherwise m_pBtnDeinterlace is
// never set, and loadPictureValues and deinterlaceDown check for that before using it.
void TCRWndController::addPictureBox(QWidget* column)
{
    auto* layout = qobject_cast<QVBoxLayout*>(column->layout());
    if (!layout)
        return;
    auto* box = new QGroupBox(tr("Picture"), column);
    box->setObjectName(QStringLiteral("boxPicture"));
    auto* form = new QFormLayout(box);
    m_pBtnDeinterlace = new QComboBox(box);
    m_pBtnDeinterlace->setObjectName(QStringLiteral("pBtnDeinterlace"));
    m_pBtnDeinterlace->addItem(tr("Automatic"), int(DeinterlaceAutomatic));
    m_pBtnDeinterlace->addItem(tr("Always"), int(DeinterlaceAlways));
    m_pBtnDeinterlace->addItem(tr("Never"), int(DeinterlaceNever));
    m_pBtnDeinterlace->setToolTip(tr("Automatic deinterlaces a source whose picture is interlaced"));
    form->addRow(tr("Deinterlace:"), m_pBtnDeinterlace);
    m_lblFieldOrder = new QLabel(box);
    m_lblFieldOrder->setObjectName(QStringLiteral("lblFieldOrder"));
    form->addRow(m_lblFieldOrder);
    connect(m_pBtnDeinterlace, &QComboBox::activated, this, [this](int) { deinterlaceDown(); });
    // Above the stretch that ends the column.
    layout->insertWidget(std::max(0, layout->count() - 1), box);
}

// The control is enabled only for an available item that has a picture. The entry matching the
// item's deinterlace mode is selected, or the first entry, Automatic, when there is no item or no
// entry matches.
void TCRWndController::loadPictureValues(const LSMediaPtr& media)
{
    if (!m_pBtnDeinterlace)
        return;
    const bool video = media && media->isAvailable() && !media->isAudioOnly();
    m_pBtnDeinterlace->setEnabled(video);
    const int entry = media ? m_pBtnDeinterlace->findData(int(media->eumDeinterlace)) : 0;
    m_pBtnDeinterlace->setCurrentIndex(std::max(0, entry));
    QString source;
    if (video) {
        // Field order 1 is top field first and 2 is bottom field first; any other value is shown
        // as progressive. Items without a picture get an empty label.
        switch (media->sourceFieldOrder()) {
        case 1:
            source = tr("The source is interlaced, top field first.");
            break;
        case 2:
            source = tr("The source is interlaced, bottom field first.");
            break;
        default:
            source = tr("The source is progressive.");
            break;
        }
    }
    m_lblFieldOrder->setText(source);
}

// Writes the chosen mode into the shown item and tells the main window that this item changed.
void TCRWndController::deinterlaceDown()
{
    if (!m_curMedia || !m_pBtnDeinterlace)
        return;
    m_curMedia->eumDeinterlace = ::eumDeinterlace(m_pBtnDeinterlace->currentData().toInt());
    if (m_delegate)
        m_delegate->noteMediasChanged({ m_curMedia });
}
