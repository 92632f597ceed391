// The edit window's automatic crop: the Detect button of the crop controls
// looks for black bars in the shown item and sets a free crop to the
// picture inside them, shown in the crop overlay like a drawn one.
#include "Common/WindowController/TCRWndController.h"

#include "Common/WindowController/MainWndController.h"
#include "Convert/CropDetector.h"
#include "Platform/AlertPanel.h"
#include "Views/LSMediaPlayer.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

void TCRWndController::addCropDetectControls(QWidget* box, QGridLayout* layout, int row)
{
    m_btnCropDetect = new QPushButton(tr("Detect"), box);
    m_btnCropDetect->setToolTip(tr("Crop away the black bars around the picture"));
    connect(m_btnCropDetect, &QPushButton::clicked, this, &TCRWndController::cropDetectDown);
    layout->addWidget(m_btnCropDetect, row, 0);
    m_lblCropDetect = new QLabel(box);
    m_lblCropDetect->setWordWrap(true);
    layout->addWidget(m_lblCropDetect, row + 1, 0, 1, 2);

    m_cropDetector = new CropDetector(this);
    connect(m_cropDetector, &CropDetector::finished, this, [this](const CropDetector::Result& result) {
        const LSMediaPtr media = std::exchange(m_cropDetectMedia, nullptr);
        showCropDetectIdle();
        // The window went on to another item or closed meanwhile: that
        // stopped the detection, so a result here is for the shown item.
        if (!media || media != m_curMedia)
            return;
        switch (result.kind) {
        case CropDetector::Result::Kind::Found: {
            // The overlay and the crop delegate count from the bottom-left.
            const QRect& r = result.crop;
            const QRectF bottomLeft(r.x(), media->pixHeight - r.y() - r.height(), r.width(), r.height());
            if (m_pMediaPlayer) {
                m_pMediaPlayer->setCropRect(bottomLeft);
                m_pMediaPlayer->setCropModeNoFit(CropTypeFree);
            }
            media->eumCropType = CropTypeFree;
            if (QAbstractButton* cell = m_mtrixCropMode->button(CropTypeFree))
                cell->setChecked(true);
            playerViewDidChangeCropArea(bottomLeft);
            m_lblCropDetect->setText(tr("Black bars cropped away."));
            break;
        }
        case CropDetector::Result::Kind::NoBars:
            // The crop is left as it was.
            m_lblCropDetect->setText(tr("No black bars found."));
            break;
        case CropDetector::Result::Kind::Failed: {
            AlertRequest request;
            request.title = tr("The black bars could not be detected.");
            request.message = result.reason;
            request.window = this;
            AlertPanel::runModal(request);
            break;
        }
        }
    });
}

bool TCRWndController::isDetectingCrop() const
{
    return m_cropDetector && m_cropDetector->isRunning();
}

void TCRWndController::cropDetectDown()
{
    if (!m_curMedia || m_curMedia->isAudioOnly() || isDetectingCrop())
        return;
    // A copied video takes no crop: refused before anything is looked for.
    if (refuseForCopiedVideo([](LSMedia& m) { m.rcCroped = QRectF(0, 0, 2, 2); }, tr("The crop cannot be used")))
        return;
    m_cropDetectMedia = m_curMedia;
    m_btnCropDetect->setEnabled(false);
    m_btnCropDetect->setText(tr("Detecting…"));
    m_lblCropDetect->setText(tr("Looking for black bars…"));
    m_cropDetector->start(*m_curMedia, services().tools);
}

void TCRWndController::cropDetectFollowItem(const LSMediaPtr& media)
{
    if (isDetectingCrop() && media == m_cropDetectMedia)
        return;  // the same item shown again: the detection goes on
    cropDetectStop();
    m_btnCropDetect->setEnabled(media && !media->isAudioOnly());
}

void TCRWndController::cropDetectStop()
{
    if (m_cropDetector)
        m_cropDetector->cancel();
    m_cropDetectMedia.reset();
    showCropDetectIdle();
}

void TCRWndController::showCropDetectIdle()
{
    if (!m_btnCropDetect)
        return;
    m_btnCropDetect->setText(tr("Detect"));
    m_btnCropDetect->setEnabled(m_curMedia && !m_curMedia->isAudioOnly());
    m_lblCropDetect->clear();
}
