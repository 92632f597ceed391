/*
 * Builds a fixed-width about dialog that stacks its widgets top to bottom in one vertical layout:
 * the icon, the product name, the version with its build number, a one-line description, a website
 * link and a Close button. Every label and the button box are created with the dialog as parent,
 * so they are deleted along with it.
 */
#include "App/AboutWndCtl.h"

#include "App/MacAppHelper.h"
#include "Views/ZKTableRowView+Theme.h"
#include "submodules/SharedSource/Shared/GlobalFun.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AboutWndCtl::AboutWndCtl(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutWndCtl"));
    const QString product = GlobalFun::getProductName();
    setWindowTitle(tr("About %1").arg(product));

    auto* icon = new QLabel(this);
    icon->setPixmap(UiTheme::colorIcon(QStringLiteral("AppIcon")).pixmap(QSize(96, 96)));
    icon->setAlignment(Qt::AlignCenter);

    auto* name = new QLabel(product, this);
    QFont big = name->font();
    // The name is drawn six points larger than the label's default font, and bold; a 10-point
    // default becomes 16 points.
    big.setPointSizeF(big.pointSizeF() + 6);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);

    auto* version = new QLabel(tr("Version %1 (%2)").arg(GlobalFun::getAppVersion(), GlobalFun::getAppBuildNumber()), this);
    version->setAlignment(Qt::AlignCenter);
    version->setForegroundRole(QPalette::PlaceholderText);

    auto* blurb = new QLabel(tr("Convert video and audio files for your devices."), this);
    blurb->setAlignment(Qt::AlignCenter);

    // The address is HTML-escaped before it goes into the anchor, so quotes or ampersands in it
    // cannot break the markup.
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                .arg(websiteAddress().toHtmlEscaped(), tr("Visit the website")), this);
    link->setAlignment(Qt::AlignCenter);
    // The link opens in the system browser instead of being reported to the dialog, and it can
    // also be reached with the keyboard.
    link->setOpenExternalLinks(true);
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The only button has the reject role, so pressing Close emits rejected, which closes the
    // dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 24, 36, 16);
    layout->setSpacing(8);
    layout->addWidget(icon);
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addSpacing(6);
    layout->addWidget(blurb);
    layout->addWidget(link);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    setFixedWidth(380);
}

QString AboutWndCtl::websiteAddress() const
{
    return MacAppHelper::aboutPageUrl().toString();
}
