// The main window's layout: toolbar, menus, list, player area, panel hosts
// and the bottom bar.
#include "Common/WindowController/MainWndController.h"

#include "Common/WindowController/MainWndController+Model.h"
#include "Views/MainTableView.h"
#include "Views/ProgressSliderView.h"
#include "Views/ZKTableRowView+Theme.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QGridLayout>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QStackedLayout>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The rounded outline of a segmented control, in the palette's colours.
class SegmentedFrame : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    // Fills the widget with the button colour and outlines it in the text colour, at 28% opacity
    // in dark themes and 22% in light ones.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor edge = palette().color(QPalette::WindowText);
        edge.setAlphaF(UiTheme::isDark(palette()) ? 0.28f : 0.22f);
        QColor fill = palette().color(QPalette::Button);
        p.setPen(QPen(edge, 1));
        p.setBrush(fill);
        // The half-pixel inset puts the 1-pixel pen on pixel centres, so the antialiased outline
        // is not cut off at the widget's edge; corner radius is 5.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
};

// Buttons side by side in one frame, as one segmented control.
QFrame* makeSegmented(QWidget* parent, const QList<QToolButton*>& buttons)
{
    auto* frame = new SegmentedFrame(parent);
    auto* layout = new QHBoxLayout(frame);
    // The 1-pixel margins keep the buttons inside the painted outline, and zero spacing lets them
    // touch.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    // Each button is reparented into the frame and made auto-raise so only the shared outline
    // shows. A 1-pixel vertical line in the text colour at 16% opacity goes between neighbours,
    // none before the first: four buttons get three lines.
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        if (i > 0) {
            auto* line = new QFrame(frame);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Plain);
            line->setFixedWidth(1);
            QPalette pal = line->palette();
            QColor c = pal.color(QPalette::WindowText);
            c.setAlphaF(0.16f);
            pal.setColor(QPalette::WindowText, c);
            line->setPalette(pal);
            layout->addWidget(line);
        }
        buttons[i]->setParent(frame);
        buttons[i]->setAutoRaise(true);
        layout->addWidget(buttons[i]);
    }
    return frame;
}

// Icon-only segment, fixed at 34×24 with a 16-pixel icon. It is made without a parent;
// makeSegmented reparents it. Tab focus only, so a click does not take focus from the list.
QToolButton* makeSegment(const QString& icon, const QString& toolTip)
{
    auto* button = new QToolButton;
    button->setIcon(UiTheme::icon(icon));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(toolTip);
    button->setFixedSize(34, 24);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// The font is changed by sizeDelta but never falls below 7 points: 9 with -1.5 gives 7.5, 8 with
// -1.5 gives 7. The placeholder-text role makes the label dim.
QLabel* makeDimLabel(QWidget* parent, double sizeDelta)
{
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSizeF(std::max(7.0, font.pointSizeF() + sizeDelta));
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

}  // namespace

void MainWndController::buildToolbar()
{
    auto* toolbar = addToolBar(tr("Toolbar"));
    toolbar->setObjectName(QStringLiteral("MainToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setIconSize(QSize(22, 22));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Hiding the toggle action keeps the toolbar from being switched off from the context menu.
    toolbar->toggleViewAction()->setVisible(false);

    // Add and remove, one segmented control.
    auto* add = new QToolButton;
    add->setIcon(UiTheme::icon(QStringLiteral("add")));
    add->setText(tr("Add"));
    add->setToolTip(tr("Add video or audio files"));
    auto* remove = new QToolButton;
    remove->setIcon(UiTheme::icon(QStringLiteral("remove")));
    remove->setText(tr("Remove"));
    remove->setToolTip(tr("Remove the selected items from the list"));
    m_segAddRemove = {add, remove};
    // The index is captured, so segmentAddRemoveClicked gets 0 for Add and 1 for Remove, the order
    // of m_segAddRemove.
    for (int i = 0; i < m_segAddRemove.size(); ++i) {
        QToolButton* b = m_segAddRemove[i];
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(22, 22));
        b->setMinimumWidth(58);
        connect(b, &QToolButton::clicked, this, [this, i] { segmentAddRemoveClicked(i); });
    }
    auto* segmentHolder = new QWidget;
    auto* holderLayout = new QHBoxLayout(segmentHolder);
    holderLayout->setContentsMargins(4, 0, 8, 0);
    holderLayout->addWidget(makeSegmented(segmentHolder, m_segAddRemove));
    toolbar->addWidget(segmentHolder);

    m_tbFileInfo = toolbar->addAction(UiTheme::icon(QStringLiteral("info")), tr("Info"), this, &MainWndController::showFileInfo);
    m_tbFileInfo->setToolTip(tr("Show the media information of the selected item"));
    m_tbEditMedia = toolbar->addAction(UiTheme::icon(QStringLiteral("edit")), tr("Edit"), this, &MainWndController::editRequested);
    m_tbEditMedia->setToolTip(tr("Trim, crop or watermark the selected item"));
    m_tbActions = toolbar->addAction(UiTheme::icon(QStringLiteral("actions")), tr("Actions"));
    // m_actionsMenu is read here, so buildActionsMenu has to run before buildToolbar; a null menu
    // leaves the button with no menu.
    m_tbActions->setMenu(m_actionsMenu);
    m_tbActions->setToolTip(tr("More actions for the selected items"));
    // InstantPopup opens the menu on any press of the button instead of only from a separate
    // arrow.
    if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(m_tbActions)))
        button->setPopupMode(QToolButton::InstantPopup);

    // The expanding spacer pushes Convert to the far end of the toolbar.
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    m_tbStartConvert = toolbar->addAction(UiTheme::icon(QStringLiteral("convert")), tr("Convert"), this,
                                          &MainWndController::convertRequested);
    m_tbStartConvert->setToolTip(tr("Start Convert"));
}

void MainWndController::buildActionsMenu()
{
    m_actionsMenu = new QMenu(this);
    m_menuPlayItem = m_actionsMenu->addAction(tr("Play"), this, &MainWndController::menuPlayDown);
    m_actionsMenu->addSeparator();
    auto* edit = m_actionsMenu->addAction(UiTheme::icon(QStringLiteral("edit")), tr("Edit…"), this, &MainWndController::editRequested);
    auto* settings = m_actionsMenu->addAction(UiTheme::icon(QStringLiteral("settings")), tr("Output Settings"), this,
                                              &MainWndController::settingsDown);
    auto* custom = m_actionsMenu->addAction(tr("Choose Output Format…"), this, &MainWndController::didClickMenuCustomFmt);
    auto* info = m_actionsMenu->addAction(UiTheme::icon(QStringLiteral("info")), tr("Media Information"), this,
                                          &MainWndController::showFileInfo);
    m_actionsMenu->addSeparator();
    auto* rename = m_actionsMenu->addAction(tr("Rename"), this, &MainWndController::renameDown);
    auto* reveal = m_actionsMenu->addAction(UiTheme::icon(QStringLiteral("reveal")), tr("Show in File Manager"), this,
                                            &MainWndController::revealFinderDown);
    m_actionsMenu->addSeparator();
    auto* remove = m_actionsMenu->addAction(UiTheme::icon(QStringLiteral("remove")), tr("Remove from List"), this,
                                            &MainWndController::deleteDown);
    auto* clear = m_actionsMenu->addAction(UiTheme::icon(QStringLiteral("clear")), tr("Clear List"), this,
                                           &MainWndController::clearLibraryDown);
    m_actionsMenu->addSeparator();
    auto* convert = m_actionsMenu->addAction(UiTheme::icon(QStringLiteral("convert")), tr("Convert"), this,
                                             &MainWndController::convertRequested);
    // Collects the menu's item actions in m_itemActions, which buildMenus extends; Play is kept
    // apart in m_menuPlayItem and is not in the list.
    m_itemActions << edit << settings << custom << info << rename << reveal << remove << clear << convert;
    // updateMenuWithWillPopup runs each time just before the menu opens.
    connect(m_actionsMenu, &QMenu::aboutToShow, this, &MainWndController::updateMenuWithWillPopup);
}

void MainWndController::buildMenus()
{
    // The product name goes into the Hide, Quit, Help and About texts.
    const QString product = GlobalFun::getProductName();
    QMenuBar* bar = menuBar();

    QMenu* file = bar->addMenu(tr("&File"));
    auto* addFiles = file->addAction(UiTheme::icon(QStringLiteral("add")), tr("Add Files…"), this,
                                     &MainWndController::importMediaDown);
    addFiles->setShortcut(QKeySequence::Open);
    auto* addFolder = file->addAction(tr("Add Folder…"), this, &MainWndController::importFolderDown);
    addFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    file->addSeparator();
    m_convertMenuItem = file->addAction(UiTheme::icon(QStringLiteral("convert")), tr("Start Convert"), this,
                                        &MainWndController::convertRequested);
    m_convertMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    m_trimMenuItem = file->addAction(UiTheme::icon(QStringLiteral("edit")), tr("Edit Selected Item…"), this,
                                     &MainWndController::editRequested);
    m_trimMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    file->addSeparator();
    auto* reveal = file->addAction(tr("Show in File Manager"), this, &MainWndController::revealFinderDown);
    reveal->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
    file->addSeparator();
    // Hide only closes the window; quitting goes through quitRequested.
    m_hideMenuItem = file->addAction(tr("Hide %1").arg(product), this, [this] { close(); });
    m_hideMenuItem->setShortcut(QKeySequence::Close);
    m_quitMenuItem = file->addAction(tr("Quit %1").arg(product), this, &MainWndController::quitRequested);
    m_quitMenuItem->setShortcut(QKeySequence::Quit);
    // The menu roles let Qt move Quit, Preferences and About to the application menu on platforms
    // that have one.
    m_quitMenuItem->setMenuRole(QAction::QuitRole);

    QMenu* edit = bar->addMenu(tr("&Edit"));
    auto* rename = edit->addAction(tr("Rename"), this, &MainWndController::renameDown);
    rename->setShortcut(QKeySequence(Qt::Key_F2));
    rename->setShortcutContext(Qt::WidgetShortcut);   // the list takes F2 itself
    auto* remove = edit->addAction(tr("Remove from List"), this, &MainWndController::deleteDown);
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    remove->setShortcutContext(Qt::WidgetShortcut);   // the list takes Delete itself
    auto* clear = edit->addAction(tr("Clear List"), this, &MainWndController::clearLibraryDown);
    auto* selectAll = edit->addAction(tr("Select All"), this, [this] { m_tbViewMedias->selectAll(); });
    selectAll->setShortcut(QKeySequence::SelectAll);
    // Like Rename and Remove, active only when the widget holding the action has focus, leaving
    // the key to the list's own handling.
    selectAll->setShortcutContext(Qt::WidgetShortcut);
    edit->addSeparator();
    m_preferencesMenuItem = edit->addAction(tr("Preferences…"), this, &MainWndController::preferencesRequested);
    m_preferencesMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_preferencesMenuItem->setMenuRole(QAction::PreferencesRole);
    // Adds the File menu's reveal and these Edit actions to m_itemActions.
    m_itemActions << reveal << rename << remove << clear << selectAll;

    QMenu* help = bar->addMenu(tr("&Help"));
    m_helpMenuItem = help->addAction(UiTheme::icon(QStringLiteral("help")), tr("%1 Help").arg(product), this,
                                     &MainWndController::showAppHelp);
    m_helpMenuItem->setShortcut(QKeySequence::HelpContents);
    m_websiteMenuItem = help->addAction(tr("Website"), this, &MainWndController::websiteRequested);
    m_feedbackMenuItem = help->addAction(tr("Send Feedback…"), this, &MainWndController::feedbackRequested);
    help->addAction(tr("More Apps…"), this, &MainWndController::moreProductsRequested);
    help->addSeparator();
    m_aboutMenuItem = help->addAction(tr("About %1").arg(product), this, &MainWndController::aboutRequested);
    m_aboutMenuItem->setMenuRole(QAction::AboutRole);
}

QWidget* MainWndController::buildListArea()
{
    m_tbViewMedias = new MainTableView;
    m_tbViewMedias->setObjectName(QStringLiteral("tbViewMedias"));
    // The model works on m_aryMedias, and the cell delegate reports row actions and reloads back
    // to this controller.
    m_model = new MediaListModel(m_aryMedias, this);
    m_tbViewMedias->setModel(m_model);
    m_cellView = new ZKTableCellView(m_tbViewMedias);
    m_cellView->setActionDelegate(this);
    m_tbViewMedias->setItemDelegate(m_cellView);
    m_tbViewMedias->setReloadDelegate(this);
    // Wide enough for a row's texts in the user's language, so that the list
    // never needs to scroll sideways.
    const int rowWidth = ZKTableCellView::minimumRowWidth(m_tbViewMedias->font());
    const int scrollBar = m_tbViewMedias->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_tbViewMedias);
    // Example: a row width of 520, a 14-pixel scroll bar and a 1-pixel frame give 520 + 14 + 2 + 2
    // = 538; anything that adds up below 460 is raised to 460.
    m_tbViewMedias->setMinimumWidth(std::max(460, rowWidth + scrollBar + 2 * m_tbViewMedias->frameWidth() + 2));
    m_tbViewMedias->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return m_tbViewMedias;
}

QWidget* MainWndController::buildRightArea()
{
    auto* splitter = new QSplitter(Qt::Vertical);
    // With collapsing off, dragging the splitter can shrink either pane only to its minimum size,
    // never to nothing.
    splitter->setChildrenCollapsible(false);

    // Player area: the stopped picture (or the player view) over the play bar.
    auto* player = new QWidget;
    auto* playerLayout = new QVBoxLayout(player);
    playerLayout->setContentsMargins(0, 0, 0, 0);
    playerLayout->setSpacing(0);
    m_boxPlayer = new QFrame;
    m_boxPlayer->setObjectName(QStringLiteral("boxPlayer"));
    m_boxPlayer->setMinimumSize(320, 180);
    m_boxPlayer->setAutoFillBackground(true);
    // Black background with translucent white text, shared by the player box and the stopped
    // picture.
    QPalette black = m_boxPlayer->palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, QColor(255, 255, 255, 90));
    m_boxPlayer->setPalette(black);
    auto* boxLayout = new QStackedLayout(m_boxPlayer);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    m_playerStopedView = new QLabel;
    m_playerStopedView->setObjectName(QStringLiteral("playerStopedView"));
    m_playerStopedView->setAutoFillBackground(true);
    m_playerStopedView->setPalette(black);
    static_cast<QLabel*>(m_playerStopedView)->setPixmap(
        UiTheme::icon(QStringLiteral("film"), QColor(255, 255, 255, 60)).pixmap(QSize(56, 56)));
    static_cast<QLabel*>(m_playerStopedView)->setAlignment(Qt::AlignCenter);
    boxLayout->addWidget(m_playerStopedView);
    // A snapshot needs a picture on screen: the button follows the player area.
    connect(boxLayout, &QStackedLayout::currentChanged, this, [this] { refreshSnapshotButtons(); });
    playerLayout->addWidget(m_boxPlayer, 1);

    // The play bar: a dark strip under the picture.
    auto* playBar = new QFrame;
    m_playCtlView = playBar;
    playBar->setObjectName(QStringLiteral("playCtlView"));
    playBar->setAutoFillBackground(true);
    QPalette barPal = playBar->palette();
    // The play bar is black at 153/255 opacity with light text and button text.
    barPal.setColor(QPalette::Window, QColor(0, 0, 0, 153));
    barPal.setColor(QPalette::WindowText, QColor(230, 230, 230));
    barPal.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    playBar->setPalette(barPal);
    auto* barLayout = new QHBoxLayout(playBar);
    barLayout->setContentsMargins(8, 2, 8, 2);
    barLayout->setSpacing(4);
    // Play-bar buttons are parented to the bar and drawn in a light icon colour; size defaults to
    // 18, the volume buttons use 16.
    auto makePlayButton = [playBar](const QString& icon, const QString& tip, int size = 18) {
        auto* b = new QToolButton(playBar);
        b->setIcon(UiTheme::icon(icon, QColor(235, 235, 235)));
        b->setIconSize(QSize(size, size));
        b->setAutoRaise(true);
        b->setToolTip(tip);
        return b;
    };
    m_btnPlayPause = makePlayButton(QStringLiteral("play"), tr("Play"));
    m_btnPlayPause->setObjectName(QStringLiteral("btnPlayPause"));
    connect(m_btnPlayPause, &QToolButton::clicked, this, &MainWndController::togglePlayDown);
    m_prgPlay = new ProgressSliderView(playBar);
    m_prgPlay->setObjectName(QStringLiteral("prgPlay"));
    m_prgPlay->setFixedHeight(30);
    m_lblCurTime = new QLabel(playBar);
    m_lblCurTime->setObjectName(QStringLiteral("lblCurTime"));
    // Sized to fit a full "00:00:00/00:00:00" plus 4 pixels, so the label keeps its width as the
    // time changes.
    m_lblCurTime->setMinimumWidth(m_lblCurTime->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00/00:00:00")) + 4);
    m_btnMinVolume = makePlayButton(QStringLiteral("volumemin"), tr("Mute"), 16);
    connect(m_btnMinVolume, &QToolButton::clicked, this, &MainWndController::minVolumeDown);
    m_slideVolume = new QSlider(Qt::Horizontal, playBar);
    m_slideVolume->setObjectName(QStringLiteral("slideVolume"));
    // Volume runs from 0 to 128 and starts full; the value is set before valueChanged is
    // connected, so volSliderDown is not called while building.
    m_slideVolume->setRange(0, 128);
    m_slideVolume->setValue(128);
    m_slideVolume->setFixedWidth(70);
    m_slideVolume->setToolTip(tr("Volume"));
    connect(m_slideVolume, &QSlider::valueChanged, this, &MainWndController::volSliderDown);
    m_btnMaxVolume = makePlayButton(QStringLiteral("volumemax"), tr("Full Volume"), 16);
    connect(m_btnMaxVolume, &QToolButton::clicked, this, &MainWndController::maxVolumeDown);
    m_btnSnapShot = makePlayButton(QStringLiteral("snapshot"), tr("Snapshot"));
    m_btnSnapShot->setObjectName(QStringLiteral("btnSnapShot"));
    connect(m_btnSnapShot, &QToolButton::clicked, this, &MainWndController::snapShotDown);
    m_btnFullscreen = makePlayButton(QStringLiteral("fullscreen"), tr("Enter Full Screen Mode"));
    m_btnFullscreen->setObjectName(QStringLiteral("btnFullscreen"));
    connect(m_btnFullscreen, &QToolButton::clicked, this, &MainWndController::fullscreenDown);
    barLayout->addWidget(m_btnPlayPause);
    // Only the progress slider stretches, taking the bar's spare width.
    barLayout->addWidget(m_prgPlay, 1);
    barLayout->addWidget(m_lblCurTime);
    barLayout->addSpacing(4);
    barLayout->addWidget(m_btnMinVolume);
    barLayout->addWidget(m_slideVolume);
    barLayout->addWidget(m_btnMaxVolume);
    barLayout->addSpacing(4);
    barLayout->addWidget(m_btnSnapShot);
    barLayout->addWidget(m_btnFullscreen);
    playerLayout->addWidget(playBar);
    splitter->addWidget(player);
    // Called once the player box and every play-bar widget exist.
    setupPlayback();

    // Hosts of the settings panel and the information view.
    m_panelTabs = new QTabWidget;
    m_panelTabs->setDocumentMode(true);
    m_fmtBgView = new QWidget;
    m_fmtBgView->setObjectName(QStringLiteral("fmtBgView"));
    auto* fmtLayout = new QVBoxLayout(m_fmtBgView);
    fmtLayout->setContentsMargins(0, 0, 0, 0);
    // Placeholder labels in both tabs; refreshPlaceholders writes to them only while the settings
    // panel or information view is missing.
    m_fmtPlaceholder = new QLabel;
    static_cast<QLabel*>(m_fmtPlaceholder)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    static_cast<QLabel*>(m_fmtPlaceholder)->setTextFormat(Qt::RichText);
    static_cast<QLabel*>(m_fmtPlaceholder)->setMargin(14);
    static_cast<QLabel*>(m_fmtPlaceholder)->setWordWrap(true);
    fmtLayout->addWidget(m_fmtPlaceholder);
    m_infoHost = new QWidget;
    m_infoHost->setObjectName(QStringLiteral("infoHost"));
    auto* infoLayout = new QVBoxLayout(m_infoHost);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    m_infoPlaceholder = new QLabel;
    static_cast<QLabel*>(m_infoPlaceholder)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    static_cast<QLabel*>(m_infoPlaceholder)->setTextFormat(Qt::RichText);
    static_cast<QLabel*>(m_infoPlaceholder)->setMargin(14);
    static_cast<QLabel*>(m_infoPlaceholder)->setWordWrap(true);
    static_cast<QLabel*>(m_infoPlaceholder)->setTextInteractionFlags(Qt::TextSelectableByMouse);
    infoLayout->addWidget(m_infoPlaceholder);
    m_panelTabs->addTab(m_fmtBgView, UiTheme::icon(QStringLiteral("settings")), tr("Output Settings"));
    m_panelTabs->addTab(m_infoHost, UiTheme::icon(QStringLiteral("info")), tr("Media Information"));
    splitter->addWidget(m_panelTabs);
    // Player and tabs share spare height 3:2.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    return splitter;
}

QWidget* MainWndController::buildBottomBar()
{
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("bottomBar"));
    // Fixed height; left to right: segments, info text, output folders and the Convert button.
    bar->setFixedHeight(48);
    bar->setFrameShape(QFrame::NoFrame);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->setSpacing(12);

    m_segmentCtl = {makeSegment(QStringLiteral("add"), tr("Add video or audio files")),
                    makeSegment(QStringLiteral("remove"), tr("Remove the selected items from the list")),
                    makeSegment(QStringLiteral("clear"), tr("Clear the list")),
                    makeSegment(QStringLiteral("reveal"), tr("Show the selected file in the file manager"))};
    // The captured index follows m_segmentCtl: 0 add, 1 remove, 2 clear, 3 reveal.
    for (int i = 0; i < m_segmentCtl.size(); ++i)
        connect(m_segmentCtl[i], &QToolButton::clicked, this, [this, i] { bottomSegmentDown(i); });
    layout->addWidget(makeSegmented(bar, m_segmentCtl), 0, Qt::AlignVCenter);

    m_lblBottomInfo = makeDimLabel(bar, -0.5);
    m_lblBottomInfo->setObjectName(QStringLiteral("lblBottomInfo"));
    layout->addWidget(m_lblBottomInfo, 1);

    auto* folders = new QWidget(bar);
    auto* folderLayout = new QGridLayout(folders);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->setHorizontalSpacing(6);
    folderLayout->setVerticalSpacing(0);
    auto* vTitle = makeDimLabel(folders, -1.5);
    vTitle->setText(tr("Video:"));
    auto* aTitle = makeDimLabel(folders, -1.5);
    aTitle->setText(tr("Audio:"));
    m_lblVOutputFolder = makeDimLabel(folders, -1.5);
    m_lblAOutputFolder = makeDimLabel(folders, -1.5);
    // Plain text so a folder name with markup characters is shown as written; the fixed 260-pixel
    // width is what setFolderLabel elides against.
    for (QLabel* label : {m_lblVOutputFolder, m_lblAOutputFolder}) {
        label->setForegroundRole(QPalette::WindowText);
        label->setTextFormat(Qt::PlainText);
        label->setFixedWidth(260);
    }
    folderLayout->addWidget(vTitle, 0, 0, Qt::AlignRight);
    folderLayout->addWidget(m_lblVOutputFolder, 0, 1);
    folderLayout->addWidget(aTitle, 1, 0, Qt::AlignRight);
    folderLayout->addWidget(m_lblAOutputFolder, 1, 1);
    layout->addWidget(folders, 0, Qt::AlignVCenter);

    m_btnConvert = new QPushButton(UiTheme::icon(QStringLiteral("convert"), Qt::white), tr("Convert"), bar);
    m_btnConvert->setObjectName(QStringLiteral("btnConvert"));
    m_btnConvert->setIconSize(QSize(16, 16));
    m_btnConvert->setMinimumSize(120, 32);
    // Neither default nor auto-default, so pressing Enter does not start a conversion.
    m_btnConvert->setDefault(false);
    m_btnConvert->setAutoDefault(false);
    // The primary action stands out in the accent colour in light and dark themes.
    m_btnConvert->setStyleSheet(QStringLiteral(
        "QPushButton#btnConvert { background-color: #548BD9; color: white; border: 1px solid #3F72BD;"
        " border-radius: 6px; padding: 5px 18px; font-weight: bold; }"
        "QPushButton#btnConvert:hover { background-color: #5F97E6; }"
        "QPushButton#btnConvert:pressed { background-color: #4677C4; }"
        "QPushButton#btnConvert:disabled { background-color: rgba(84, 139, 217, 90); border-color: rgba(63, 114, 189, 90);"
        " color: rgba(255, 255, 255, 170); }"));
    connect(m_btnConvert, &QPushButton::clicked, this, &MainWndController::convertRequested);
    layout->addWidget(m_btnConvert, 0, Qt::AlignVCenter);
    return bar;
}

// Replaces the home folder with "~", e.g. home /home/u and /home/u/Movies gives ~/Movies, then
// elides in the middle to the label width, at least 60 pixels. The full path goes into the tooltip
// and the "folderPath" property.
void MainWndController::setFolderLabel(QLabel* label, const QString& path)
{
    if (!label)
        return;
    QString shown = QDir::toNativeSeparators(path);
    const QString home = QDir::homePath();
    if (shown == home || shown.startsWith(home + QLatin1Char('/')))
        shown = QLatin1Char('~') + shown.mid(home.size());
    label->setText(label->fontMetrics().elidedText(shown, Qt::ElideMiddle, std::max(60, label->width())));
    label->setToolTip(path);
    label->setProperty("folderPath", path);
}

void MainWndController::refreshPlaceholders()
{
    const LSMediaPtr item = selectedItem();
    // Every value is HTML-escaped before going into the rich-text labels; newlines become <br>
    // only after escaping, so the tags survive.
    auto esc = [](const QString& s) { return s.toHtmlEscaped(); };
    if (!m_settingsPanel) {
        QString html;
        if (!item) {
            html = QStringLiteral("<p style='color:gray'>%1</p>").arg(esc(tr("No item selected.")));
        } else {
            // The format text reuses the row's composed content: title in bold (or "No output
            // format"), description, then notes in grey.
            const ZKTableCellView::Content c = ZKTableCellView::composeRow(*item);
            html = QStringLiteral("<p><b>%1</b></p><p>%2</p><p style='color:gray'>%3</p>")
                       .arg(esc(c.fmtTitle.isEmpty() ? tr("No output format") : c.fmtTitle),
                            esc(c.fmtDesc).replace(QLatin1Char('\n'), QStringLiteral("<br>")),
                            esc(c.notes).replace(QLatin1Char('\n'), QStringLiteral("<br>")));
        }
        static_cast<QLabel*>(m_fmtPlaceholder)->setText(html);
    }
    if (!m_infoView) {
        QString html;
        if (!item) {
            html = QStringLiteral("<p style='color:gray'>%1</p>").arg(esc(tr("No item selected.")));
        } else {
            auto row = [&esc](const QString& k, const QString& v) {
                return QStringLiteral("<tr><td style='color:gray; padding-right:12px'>%1</td><td>%2</td></tr>")
                    .arg(esc(k), esc(v));
            };
            QString rows;
            rows += row(tr("File"), QFileInfo(item->filePath).fileName());
            rows += row(tr("Folder"), QDir::toNativeSeparators(QFileInfo(item->filePath).absolutePath()));
            rows += row(tr("Format"), item->formatName);
            rows += row(tr("Duration"), GlobalFun::getTimeStringBySecond(item->duration));
            // The video row is left out for audio-only items and shows the frame rate to two
            // decimals, e.g. 29.97; the audio row appears only when an audio codec name is known.
            if (!item->isAudioOnly())
                rows += row(tr("Video"), QStringLiteral("%1, %2×%3, %4 fps")
                                             .arg(item->videoCodecName).arg(item->pixWidth).arg(item->pixHeight)
                                             .arg(QString::asprintf("%.2f", item->videoFps)));
            if (!item->audioCodecName.isEmpty())
                rows += row(tr("Audio"), tr("%1, %2 Hz, %3 channel(s)")
                                             .arg(item->audioCodecName).arg(item->audioSamplerate).arg(item->audioChannels));
            html = QStringLiteral("<table>%1</table>").arg(rows);
        }
        static_cast<QLabel*>(m_infoPlaceholder)->setText(html);
    }
}

// Play/pause, snapshot and full screen only; the volume controls and progress slider are not
// included.
QList<QWidget*> MainWndController::playerButtons() const
{
    return {m_btnPlayPause, m_btnSnapShot, m_btnFullscreen};
}
