/*
 * Maps each menu action to a fixed web address and opens it through the shared Workspace,
 * returning what openURL reports. Only feedback can be redirected: while the handler stored by
 * setFeedbackHandler is non-empty, it takes the action instead of the desktop.
 */
#include "Online/WebActions.h"

#include "Platform/Workspace.h"

QUrl WebActions::homePageURL()
{
    return QUrl(QStringLiteral("https://trelvio.io/"));
}

QUrl WebActions::aboutPageURL()
{
    return QUrl(QStringLiteral("https://trelvio.io/about"));
}

namespace {

std::function<void()>& feedbackHandler()
{
    // Built on first use, so registering a handler does not depend on the order in which static
    // objects in different files are initialised.
    static std::function<void()> handler;
    return handler;
}

}  // namespace

QUrl WebActions::contactPageURL()
{
    return QUrl(QStringLiteral("https://trelvio.io/contact"));
}

QUrl WebActions::ratingPageURL()
{
    // Software centres on the Linux desktop answer appstream links with the
    // application's own page, where it can be rated.
    return QUrl(QStringLiteral("appstream:io.trelvio.Trelvio3"));
}

QUrl WebActions::storeListingURL()
{
    return QUrl(QStringLiteral("https://trelvio.io/products"));
}

QUrl WebActions::productPageURL(const QString& slug)
{
    return QUrl(QStringLiteral("https://trelvio.io/products/") + slug);
}

bool WebActions::helpClicked()
{
    return Workspace::sharedWorkspace().openURL(homePageURL());
}

bool WebActions::websiteDown()
{
    return Workspace::sharedWorkspace().openURL(homePageURL());
}

bool WebActions::feedbackDown()
{
    // A registered handler counts as success whatever it does; only without one does the result
    // depend on opening the contact page.
    if (feedbackHandler()) {
        feedbackHandler()();
        return true;
    }
    return Workspace::sharedWorkspace().openURL(contactPageURL());
}

bool WebActions::rateDown()
{
    return Workspace::sharedWorkspace().openURL(ratingPageURL());
}

void WebActions::setFeedbackHandler(std::function<void()> handler)
{
    feedbackHandler() = std::move(handler);
}
