#pragma once

#include "Common/WindowController/WindowServices.h"
#include "Media/LSMedia.h"
#include "Views/BaseSliderView.h"
#include "Views/GXTimeEditView.h"
#include "Views/MyImageView.h"
#include "Views/P_ZKCropVideoView.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

class CropDetector;
class LSMediaPlayer;
class LSPreviewController;
class MainWndController;
class MyStepTxtField;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTableView;
class QTimer;
class SplitSliderView;
class TCRMediaListModel;
class ZKColorWell;

// The edit window: a window-modal sheet over the main window that trims,
// splits, crops and watermarks the items of the main window's list. It has
// no cancel: every edit goes into the shared item at once, so the list and
// the conversion see it. The timeline and the four time fields show times
// relative to the item's range start (dSplitStart); the player always takes
// absolute source times. Interface thread only.
class TCRWndController : public QDialog,
                         public SliderViewDelegate,
                         public GXTimeEditViewDelegate,
                         public PlayerViewCropDelegate,
                         public MyImageViewDelegate
{
    Q_OBJECT
public:
    // The window is built at once; `delegate` is the main window.
    explicit TCRWndController(MainWndController* delegate);
    ~TCRWndController() override;

    // The one edit window of the main window, made on first use.
    static TCRWndController* sharedTrimWndCtl(MainWndController* main);

    MainWndController* delegate() const { return m_delegate; }
    // The main window's item list itself.
    const QList<LSMediaPtr>& aryMedias() const;

    // Shows the item of that row (nothing for a negative row, an empty list,
    // or the row already shown).
    void flushWithSelIndexOfMedias(int index);
    // Runs the window as a sheet over the main window.
    void beginSheet();

    LSMediaPtr curMedia() const { return m_curMedia; }
    int iLastSelIndex() const { return m_iLastSelIndex; }
    LSMediaPlayer* pMediaPlayer() const { return m_pMediaPlayer.get(); }
    bool isTimerRunning() const;
    // Ticks of the position timer since the window was made.
    int timerTicks() const { return m_timerTicks; }
    bool wmRefreshPretected() const { return m_wmRefreshPretected; }

    // ---- Actions ----
    void doneDown();
    void splitDown();
    void trimResetDown();
    void togglePlayDown();
    void nextDown();
    void prevDown();
    void volumeSettingDown(int value);
    void jumpStartClicked();
    void jumpEndClicked();

    // Crop and watermark (TCRWndController+CropWaterMark.cpp).
    void cropResetDown();
    void cropTypeDown();
    void mtrixWMTypeDown();
    void resetWaterMarkDown();
    void transValueChanged();
    void chkEnableWMTextBGDown();
    void wmBrowseImgDown();
    void popBtnPositionDown();
    // Automatic crop (TCRWndController+AutoCrop.cpp): looks for black bars
    // in the shown item and sets a free crop to the picture inside them.
    void cropDetectDown();
    bool isDetectingCrop() const;
    // Copies the watermark controls into the item and shows the result.
    void refreshPlayerWaterMarkImage();
    // Copies the watermark controls into curMedia and recomposes its overlay.
    void setCustomWaterMarkImage();

    // Picture (TCRWndController+Picture.cpp): the deinterlace choice of the
    // item shown, written into it at once.
    void deinterlaceDown();
    QComboBox* pBtnDeinterlace() const { return m_pBtnDeinterlace; }
    QLabel* lblFieldOrder() const { return m_lblFieldOrder; }

    // ---- SliderViewDelegate ----
    void sliderViewBeginDragAt(BaseSliderView* slider, double value) override;
    void sliderViewDidChangeValue(BaseSliderView* slider, double value) override;
    void sliderViewEndDragAt(BaseSliderView* slider, double value) override;
    void splitSliderViewBeginDragClip(SplitSliderView* slider, bool bLeftClip) override;
    void splitSliderViewDragClipTo(SplitSliderView* slider, bool bLeftClip) override;
    void splitSliderViewEndDragClip(SplitSliderView* slider, bool bLeftClip) override;

    // ---- GXTimeEditViewDelegate ----
    bool GXTimeEditViewIsValid(GXTimeEditView* view, double seconds) override;
    void GXTimeEditViewDidChangeValue(GXTimeEditView* view, double seconds) override;

    // ---- PlayerViewCropDelegate ----
    // Frame pixels, origin at the bottom-left; stored with the origin moved
    // to the top-left.
    void playerViewDidChangeCropArea(const QRectF& rect) override;

    // ---- MyImageViewDelegate ----
    void MyImageViewImageDidChanged(MyImageView* view) override;

    // ---- Controls ----
    QTableView* tbView() const { return m_tbView; }
    QLabel* lblMediaTitle() const { return m_lblMediaTitle; }
    QFrame* boxPlayer() const { return m_boxPlayer; }
    QPushButton* btnPlay() const { return m_btnPlay; }
    QPushButton* btnPrev() const { return m_btnPrev; }
    QPushButton* btnNext() const { return m_btnNext; }
    QPushButton* btnSplit() const { return m_btnSplit; }
    QPushButton* btnDone() const { return m_btnDone; }
    QPushButton* btnTrimReset() const { return m_btnTrimReset; }
    QPushButton* btnJumpStart() const { return m_btnJumpStart; }
    QPushButton* btnJumpEnd() const { return m_btnJumpEnd; }
    QSlider* sliderVolume() const { return m_sliderVolume; }
    SplitSliderView* viewSplit() const { return m_viewSplit; }
    QLabel* lblCurTime() const { return m_lblCurTime; }
    GXTimeEditView* timeViewStartTime() const { return m_timeViewStartTime; }
    GXTimeEditView* timeViewEndTime() const { return m_timeViewEndTime; }
    GXTimeEditView* timeViewTrimedLength() const { return m_timeViewTrimedLength; }
    GXTimeEditView* timeViewSplitPoint() const { return m_timeViewSplitPoint; }
    // The image the play button shows: "Play_normal" or "Pause_normal".
    QString playButtonImageName() const;

    QButtonGroup* mtrixCropMode() const { return m_mtrixCropMode; }
    QPushButton* btnCropReset() const { return m_btnCropReset; }
    QLabel* lblCropedSize() const { return m_lblCropedSize; }
    QLabel* lblOrigenSize() const { return m_lblOrigenSize; }
    QPushButton* btnCropDetect() const { return m_btnCropDetect; }
    QLabel* lblCropDetect() const { return m_lblCropDetect; }
    QButtonGroup* mtrixWMOption() const { return m_mtrixWMOption; }
    QLineEdit* lblWMText() const { return m_lblWMText; }
    MyStepTxtField* lblWMTextSize() const { return m_lblWMTextSize; }
    QSpinBox* stepperWMTextSize() const { return m_stepperWMTextSize; }
    ZKColorWell* colorWMText() const { return m_colorWMText; }
    ZKColorWell* colorWMTextBg() const { return m_colorWMTextBg; }
    QCheckBox* btnWMTextBgColor() const { return m_btnWMTextBgColor; }
    QPushButton* btnWMBrowse() const { return m_btnWMBrowse; }
    QPushButton* btnWMReset() const { return m_btnWMReset; }
    MyImageView* imgViewWM() const { return m_imgViewWM; }
    QComboBox* pBtnWMLocation() const { return m_pBtnWMLocation; }
    QSlider* sliderWMTAlpha() const { return m_sliderWMTAlpha; }
    QLabel* lblTransValue() const { return m_lblTransValue; }

    // The tool (crop detection), the clock of the drag throttle and the
    // watermark picture chooser are the main window's services, read when
    // used.
    const WindowServices& services() const;
    // Seeks closer together than this are dropped during a drag.
    static constexpr int64_t kDragThrottleTicks = 5000;

    // The preview rules this window shares with the main window.
    LSPreviewController* previewController() const { return m_preview; }

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Window (TCRWndController.cpp).
    void awakeFromNib();
    QWidget* buildTimelineArea();
    QWidget* buildCropWaterMarkArea();
    void flushPlayerWithMedia(const LSMediaPtr& media);
    void reloadTable();
    void selectTableRow(int row);
    int tableSelectedRow() const;
    void tableViewSelectionDidChange();
    void refreshTimeDisplay();
    void startTimer();
    void stopTimer();
    void positionDidChange(double value);
    void playbackDidReachEnd();
    void updatePlayButton();
    void seekPlayer(double absoluteSeconds);
    void copySelectionToItem(const LSMediaPtr& media, bool bLeftClip);
    void storeSelection(const LSMediaPtr& media);
    LSMediaPtr selectedRowMedia();
    void endSheet();
    void windowWillClose();

    // Crop and watermark (TCRWndController+CropWaterMark.cpp).
    void awakeCropWaterMark();
    void loadCropWaterMarkValues(const LSMediaPtr& media);
    void setWaterMarkControlsEnabled(bool enabled);
    void applyWaterMarkTypeRule();
    void showCropLabels(const QRectF& crop);
    void controlTextDidChange(QObject* sender);
    void storeWaterMarkSettings();
    // An item whose video is copied ("Same as source (copy)") takes no crop
    // or watermark: with the trial change applied to a copy of the item,
    // the job's reason is shown and true returned when it is refused.
    bool refuseForCopiedVideo(const std::function<void(LSMedia&)>& change, const QString& title);

    // Automatic crop (TCRWndController+AutoCrop.cpp).
    void addCropDetectControls(QWidget* box, QGridLayout* layout, int row);
    // A newly shown item: a detection for another item stops.
    void cropDetectFollowItem(const LSMediaPtr& media);
    void cropDetectStop();
    void showCropDetectIdle();

    // Picture (TCRWndController+Picture.cpp).
    void addPictureBox(QWidget* column);
    void loadPictureValues(const LSMediaPtr& media);

    QPointer<MainWndController> m_delegate;
    LSMediaPtr m_curMedia;
    int m_iLastSelIndex = -1;
    std::unique_ptr<LSMediaPlayer> m_pMediaPlayer;
    LSPreviewController* m_preview = nullptr;  // owns the position timer
    int m_timerTicks = 0;
    bool m_wmRefreshPretected = false;
    bool m_reloadingTable = false;
    bool m_ending = false;

    TCRMediaListModel* m_model = nullptr;
    QTableView* m_tbView = nullptr;
    QLabel* m_lblMediaTitle = nullptr;
    QFrame* m_boxPlayer = nullptr;
    QPushButton* m_btnPlay = nullptr;
    QPushButton* m_btnPrev = nullptr;
    QPushButton* m_btnNext = nullptr;
    QPushButton* m_btnSplit = nullptr;
    QPushButton* m_btnDone = nullptr;
    QPushButton* m_btnTrimReset = nullptr;
    QPushButton* m_btnJumpStart = nullptr;
    QPushButton* m_btnJumpEnd = nullptr;
    QSlider* m_sliderVolume = nullptr;
    SplitSliderView* m_viewSplit = nullptr;
    QLabel* m_lblCurTime = nullptr;
    GXTimeEditView* m_timeViewStartTime = nullptr;
    GXTimeEditView* m_timeViewEndTime = nullptr;
    GXTimeEditView* m_timeViewTrimedLength = nullptr;
    GXTimeEditView* m_timeViewSplitPoint = nullptr;

    QButtonGroup* m_mtrixCropMode = nullptr;
    QPushButton* m_btnCropReset = nullptr;
    QLabel* m_lblCropedSize = nullptr;
    QLabel* m_lblOrigenSize = nullptr;
    QPushButton* m_btnCropDetect = nullptr;
    QLabel* m_lblCropDetect = nullptr;
    CropDetector* m_cropDetector = nullptr;
    LSMediaPtr m_cropDetectMedia;   // the item a detection runs for
    QButtonGroup* m_mtrixWMOption = nullptr;
    QLineEdit* m_lblWMText = nullptr;
    MyStepTxtField* m_lblWMTextSize = nullptr;
    QSpinBox* m_stepperWMTextSize = nullptr;
    ZKColorWell* m_colorWMText = nullptr;
    ZKColorWell* m_colorWMTextBg = nullptr;
    QCheckBox* m_btnWMTextBgColor = nullptr;
    QPushButton* m_btnWMBrowse = nullptr;
    QPushButton* m_btnWMReset = nullptr;
    MyImageView* m_imgViewWM = nullptr;
    QComboBox* m_pBtnWMLocation = nullptr;
    QSlider* m_sliderWMTAlpha = nullptr;
    QLabel* m_lblTransValue = nullptr;
    QComboBox* m_pBtnDeinterlace = nullptr;
    QLabel* m_lblFieldOrder = nullptr;
};
