/*
 * Builds and runs the General preferences pane: the conversion count, the conversion options and
 * the output folders, all read from and written to a UserDefaults store. view builds the widgets
 * once on first use and fills them through awakeFromNib. viewWillAppear refills them from the
 * store, and commitEditing writes the whole pane back. Two checkboxes and the folder choosers
 * store their values the moment they change, while the count and the other checkboxes wait for
 * commitEditing. Folders change only through the injectable chooser and are shown through
 * Workspace.
 */
#include "Preferences/ZKPreferGeneralViewCtl.h"

#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "Preferences/ZKTrustedPathViewCtl.h"
#include "Settings/GlobalResources.h"
#include "Online/ZKConfigManager.h"
#include "Settings/SettingsKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* rowLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLineEdit* folderField(const QString& name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    // The folders change only through the chooser, so a typing slip can
    // never become an output folder.
    field->setReadOnly(true);
    field->setMinimumWidth(300);
    return field;
}

QPushButton* button(const QString& name, const QString& text, const QString& tip, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAutoDefault(false);
    return b;
}

// The stored folder when it names something that exists, else the default.
QString shownFolder(const UserDefaults& defaults, const QString& key, const QString& fallback)
{
    // A stored folder that has since been deleted shows the default instead. Because commitEditing
    // writes non-empty fields back, that default then replaces the stored value.
    const QString stored = defaults.stringForKey(key);
    if (stored.isEmpty() || !QFileInfo::exists(stored))
        return fallback;
    return stored;
}

void setFieldPath(QLineEdit* field, const QString& path)
{
    field->setText(path);
    field->setToolTip(path);
    // Putting the cursor at 0 keeps the start of a long path in view, and the tooltip carries the
    // whole path.
    field->setCursorPosition(0);
}

} // namespace

// m_defaults binds to the given store, or to the process-wide one when the pointer is null.
// UserDefaults cannot be copied, so a store passed in has to outlive this controller.
ZKPreferGeneralViewCtl::ZKPreferGeneralViewCtl(UserDefaults* defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults ? *defaults : UserDefaults::standardUserDefaults())
    , m_chooser(ZKSheetFolderChooser())
{
}

ZKPreferGeneralViewCtl::~ZKPreferGeneralViewCtl()
{
    // The view is created without a parent and is deleted here. When it was never built, the
    // pointer is null and the delete does nothing.
    delete m_view;
}

void ZKPreferGeneralViewCtl::setFolderChooser(ZKFolderChooser chooser)
{
    m_chooser = std::move(chooser);
}

QString ZKPreferGeneralViewCtl::defaultVideoPath()
{
    return GlobalResources::defaultVideoPath();
}

QString ZKPreferGeneralViewCtl::defaultAudioPath()
{
    return GlobalResources::defaultAudioPath();
}

QString ZKPreferGeneralViewCtl::defaultSnapshotPath()
{
    return GlobalResources::defaultSnapshotPath();
}

QString ZKPreferGeneralViewCtl::identifier() const
{
    return QStringLiteral("General");
}

QIcon ZKPreferGeneralViewCtl::toolbarItemImage() const
{
    return QIcon(QStringLiteral(":/images/prefs/Run-64.svg"));
}

QString ZKPreferGeneralViewCtl::toolbarItemLabel() const
{
    return tr("General");
}

bool ZKPreferGeneralViewCtl::isViewLoaded() const
{
    return !m_view.isNull();
}

QWidget* ZKPreferGeneralViewCtl::view()
{
    // The widget is built only once and later calls return the same one, so callers may call
    // view() just to make sure the fields exist.
    if (m_view)
        return m_view;

    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("ZKPreferGeneralViewCtl"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(24, 18, 24, 20);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    // Column 0 holds the labels, column 1 the fields and is the one that stretches, column 2 the
    // Choose buttons and column 3 the Show buttons. Section titles span all four columns.
    grid->setColumnStretch(1, 1);
    outer->addLayout(grid);
    outer->addStretch(1);

    int row = 0;
    grid->addWidget(sectionTitle(tr("Conversion"), view), row++, 0, 1, 4);

    pBtnNumConvert = new QComboBox(view);
    pBtnNumConvert->setObjectName(QStringLiteral("pBtnNumConvert"));
    pBtnNumConvert->setToolTip(tr("How many files are converted at the same time"));
    for (int count = 1; count <= kMaxConvertChoices; ++count)
        pBtnNumConvert->addItem(QString::number(count), count);
    // Two is only the starting selection; awakeFromNib at the end replaces it with the stored
    // count.
    pBtnNumConvert->setCurrentIndex(pBtnNumConvert->findData(2));
    grid->addWidget(rowLabel(tr("Simultaneous conversions:"), view), row, 0);
    grid->addWidget(pBtnNumConvert, row++, 1, Qt::AlignLeft);

    chkSynciTunes = new QCheckBox(tr("Add converted files to the music library playlist"), view);
    chkSynciTunes->setObjectName(QStringLiteral("chkSynciTunes"));
    grid->addWidget(chkSynciTunes, row++, 1, 1, 3);
    auto* hint
        = new QLabel(tr("Finished music and video files are listed in the playlist of your Music folder."), view);
    hint->setWordWrap(true);
    QPalette hintPalette = hint->palette();
    // The hints borrow the placeholder text colour to look secondary and are indented by 24
    // pixels.
    hintPalette.setColor(QPalette::WindowText, hintPalette.color(QPalette::PlaceholderText));
    hint->setPalette(hintPalette);
    hint->setContentsMargins(24, 0, 0, 0);
    grid->addWidget(hint, row++, 1, 1, 3);

    chkCopyFitting = new QCheckBox(tr("Copy streams that already fit the profile"), view);
    chkCopyFitting->setObjectName(QStringLiteral("chkCopyFitting"));
    grid->addWidget(chkCopyFitting, row++, 1, 1, 3);
    auto* copyHint = new QLabel(tr("Video and audio whose codec, size, frame rate and bit rate are already within "
                                   "the output settings are kept as they are instead of being encoded again."),
        view);
    copyHint->setWordWrap(true);
    copyHint->setPalette(hintPalette);
    copyHint->setContentsMargins(24, 0, 0, 0);
    grid->addWidget(copyHint, row++, 1, 1, 3);
    // Stored at once: the list's rows show which streams are copied.
    connect(chkCopyFitting, &QCheckBox::toggled, this, [this](bool on) {
        // The setChecked call in awakeFromNib also fires toggled. When the new value already
        // equals the stored one, the handler returns, so loading the pane neither writes nor posts
        // a notification.
        if (m_defaults.boolForKey(AppCopyFittingStreamsKey) == on)
            return;
        m_defaults.setBool(on, AppCopyFittingStreamsKey);
        m_defaults.synchronize();
        NotificationCenter::defaultCenter().postNotification(AppCopyFittingStreamsDidChangeNotification, this);
    });

    chkOnlineConfig = new QCheckBox(tr("Ask the Trelvio server for the online configuration at launch"), view);
    chkOnlineConfig->setObjectName(QStringLiteral("chkOnlineConfig"));
    grid->addWidget(chkOnlineConfig, row++, 1, 1, 3);

    // Off by default: the profile's size is the output size.
    chkNeverEnlarge = new QCheckBox(tr("Never enlarge the picture"), view);
    chkNeverEnlarge->setObjectName(QStringLiteral("chkNeverEnlarge"));
    chkNeverEnlarge->setToolTip(tr("A source smaller than the output size keeps its own size"));
    grid->addWidget(chkNeverEnlarge, row++, 1, 1, 3);
    // clicked fires only on user clicks, not on setChecked, so loading the pane stores nothing
    // here. commitEditing writes the value again.
    connect(chkNeverEnlarge, &QCheckBox::clicked, this, [this](bool on) {
        m_defaults.setBool(on, AppNeverEnlargeKey);
        m_defaults.synchronize();
    });

    grid->setRowMinimumHeight(row++, 12);
    grid->addWidget(sectionTitle(tr("Folders"), view), row++, 0, 1, 4);

    _lblVideoPath = folderField(QStringLiteral("_lblVideoPath"), view);
    auto* videoBrowse
        = button(QStringLiteral("btnVideoBrowse"), tr("Choose…"), tr("Choose the folder for converted video"), view);
    auto* videoOpen = button(QStringLiteral("btnVideoOpen"), tr("Show"), tr("Open the folder"), view);
    grid->addWidget(rowLabel(tr("Video output:"), view), row, 0);
    grid->addWidget(_lblVideoPath, row, 1);
    grid->addWidget(videoBrowse, row, 2);
    grid->addWidget(videoOpen, row++, 3);

    _lblAudioPath = folderField(QStringLiteral("_lblAudioPath"), view);
    auto* audioBrowse
        = button(QStringLiteral("btnAudioBrowse"), tr("Choose…"), tr("Choose the folder for converted audio"), view);
    auto* audioOpen = button(QStringLiteral("btnAudioOpen"), tr("Show"), tr("Open the folder"), view);
    grid->addWidget(rowLabel(tr("Audio output:"), view), row, 0);
    grid->addWidget(_lblAudioPath, row, 1);
    grid->addWidget(audioBrowse, row, 2);
    grid->addWidget(audioOpen, row++, 3);

    _lblSnapshotPath = folderField(QStringLiteral("_lblSnapshotPath"), view);
    auto* snapshotOpen = button(QStringLiteral("btnSnapshotOpen"), tr("Show"), tr("Open the folder"), view);
    grid->addWidget(rowLabel(tr("Snapshots:"), view), row, 0);
    grid->addWidget(_lblSnapshotPath, row, 1);
    // The snapshot row has no Choose button, and commitEditing never writes the snapshot folder;
    // the field only shows the stored folder or the default.
    grid->addWidget(snapshotOpen, row++, 3);

    connect(videoBrowse, &QPushButton::clicked, this, &ZKPreferGeneralViewCtl::videoBrowseDown);
    connect(audioBrowse, &QPushButton::clicked, this, &ZKPreferGeneralViewCtl::audioBrowseDown);
    connect(videoOpen, &QPushButton::clicked, this, &ZKPreferGeneralViewCtl::videoOpenDown);
    connect(audioOpen, &QPushButton::clicked, this, &ZKPreferGeneralViewCtl::audioOpenDown);
    connect(snapshotOpen, &QPushButton::clicked, this, &ZKPreferGeneralViewCtl::snapshotOpenDown);

    m_view = view;
    // The pane is filled from the store last, once every widget exists, because awakeFromNib
    // dereferences each of them.
    awakeFromNib();
    return m_view;
}

void ZKPreferGeneralViewCtl::selectConvertCount(qint64 count)
{
    // A count below one cannot run anything; the queue runs such a value one
    // at a time, and so the pane shows and stores it.
    if (count < 1)
        count = 1;
    // The combo's data is an int, so a stored qint64 above INT_MAX is looked up as INT_MAX.
    int index = pBtnNumConvert->findData(static_cast<int>(std::min<qint64>(count, INT_MAX)));
    if (index < 0) {
        // A larger count stored by hand keeps its own item, so that closing
        // the window does not quietly replace it.
        pBtnNumConvert->addItem(QString::number(count), static_cast<int>(std::min<qint64>(count, INT_MAX)));
        index = pBtnNumConvert->count() - 1;
    }
    pBtnNumConvert->setCurrentIndex(index);
}

void ZKPreferGeneralViewCtl::awakeFromNib()
{
    // Each widget shows the stored value or the registered default. OnlineConfigDisabledKey is
    // inverted so that a checked box means the online configuration is enabled.
    selectConvertCount(m_defaults.integerForKey(AppMaxConvertNumKey));
    chkSynciTunes->setChecked(m_defaults.boolForKey(AppBSyncToiTunesKey));
    chkCopyFitting->setChecked(m_defaults.boolForKey(AppCopyFittingStreamsKey));
    chkOnlineConfig->setChecked(!m_defaults.boolForKey(OnlineConfigDisabledKey));
    chkNeverEnlarge->setChecked(m_defaults.boolForKey(AppNeverEnlargeKey));
    setFieldPath(_lblVideoPath, shownFolder(m_defaults, AppVideoOutputFolderKey, defaultVideoPath()));
    setFieldPath(_lblAudioPath, shownFolder(m_defaults, AppAudioOutputFolderKey, defaultAudioPath()));
    setFieldPath(_lblSnapshotPath, shownFolder(m_defaults, AppSnapShotFolderKey, defaultSnapshotPath()));
}

void ZKPreferGeneralViewCtl::viewWillAppear()
{
    // Before view() has built the widgets there is nothing to refresh, and the first build fills
    // them itself.
    if (m_view)
        awakeFromNib();
}

bool ZKPreferGeneralViewCtl::commitEditing()
{
    // With no view there can be no edits, so the pane counts as committed.
    if (!m_view)
        return true;
    m_defaults.setInteger(pBtnNumConvert->currentData().toInt(), AppMaxConvertNumKey);
    m_defaults.setBool(chkSynciTunes->isChecked(), AppBSyncToiTunesKey);
    m_defaults.setBool(chkCopyFitting->isChecked(), AppCopyFittingStreamsKey);
    m_defaults.setBool(!chkOnlineConfig->isChecked(), OnlineConfigDisabledKey);
    m_defaults.setBool(chkNeverEnlarge->isChecked(), AppNeverEnlargeKey);
    // An empty field would erase a stored folder, so empty fields are skipped. A field that holds
    // the default folder is stored as if the user had chosen it.
    if (!_lblVideoPath->text().isEmpty())
        m_defaults.setString(_lblVideoPath->text(), AppVideoOutputFolderKey);
    if (!_lblAudioPath->text().isEmpty())
        m_defaults.setString(_lblAudioPath->text(), AppAudioOutputFolderKey);
    // The result of synchronize is ignored, so this method reports success in every case.
    m_defaults.synchronize();
    return true;
}

void ZKPreferGeneralViewCtl::videoBrowseDown()
{
    browseFolderWithIsVideo(true);
}

void ZKPreferGeneralViewCtl::audioBrowseDown()
{
    browseFolderWithIsVideo(false);
}

void ZKPreferGeneralViewCtl::browseFolderWithIsVideo(bool isVideo)
{
    if (!m_chooser)
        return;
    // Calling view() makes sure the fields and the window exist, since the request reads both even
    // when the pane was never shown.
    view();
    ZKFolderRequest request;
    request.window = m_view->window();
    request.title = isVideo ? tr("Choose the Video Output Folder") : tr("Choose the Audio Output Folder");
    request.startFolder = (isVideo ? _lblVideoPath : _lblAudioPath)->text();
    request.allowsMultiple = false;
    // The chooser may answer after this controller or its view is gone. The guarded pointer and
    // the m_view check make such a late answer do nothing.
    QPointer<ZKPreferGeneralViewCtl> self(this);
    m_chooser(request, [self, isVideo](const QStringList& folders) {
        if (!self || !self->m_view || folders.isEmpty() || folders.first().isEmpty())
            return;
        // A relative answer is resolved against the current folder and then cleaned; for example,
        // "/home/u/Videos/" becomes "/home/u/Videos".
        const QString folder = QDir::cleanPath(QDir(folders.first()).absolutePath());
        // The folder goes to ZKTrustedPathViewCtl only when sharedInstance returns one; the choice
        // is stored either way.
        if (ZKTrustedPathViewCtl* trusted = ZKTrustedPathViewCtl::sharedInstance())
            trusted->addToBookmarkWithURL(QUrl::fromLocalFile(folder));
        setFieldPath(isVideo ? self->_lblVideoPath : self->_lblAudioPath, folder);
        // The choice is stored and synced at once, so it survives even if commitEditing never
        // runs.
        self->m_defaults.setString(folder, isVideo ? AppVideoOutputFolderKey : AppAudioOutputFolderKey);
        self->m_defaults.synchronize();
    });
}

void ZKPreferGeneralViewCtl::showFolder(const QLineEdit* field)
{
    if (!field || field->text().isEmpty())
        return;
    // A path that is no longer a folder makes openFolder return false. That result is ignored, so
    // the button simply does nothing.
    Workspace::sharedWorkspace().openFolder(field->text());
}

void ZKPreferGeneralViewCtl::videoOpenDown()
{
    showFolder(_lblVideoPath);
}

void ZKPreferGeneralViewCtl::audioOpenDown()
{
    showFolder(_lblAudioPath);
}

void ZKPreferGeneralViewCtl::snapshotOpenDown()
{
    showFolder(_lblSnapshotPath);
}
