/*
 * Offers the items of the saved list that an unfinished earlier run was converting for conversion
 * again. The constructor waits for the main window's savedListRestored signal and defers offer()
 * by one turn of the event loop. offer() matches the journal entries to list items, asks the user
 * once, and on "Convert" hands the matched items to the callback.
 */
#include "App/UnfinishedConversions.h"

#include "Common/WindowController/MainWndController.h"
#include "Platform/AlertPanel.h"

#include <QSet>
#include <QTimer>

UnfinishedConversions::UnfinishedConversions(QList<ConversionJournal::Entry> entries, MainWndController* main,
    Convert convert, QObject* parent)
    : QObject(parent)
    , m_entries(std::move(entries))
    , m_main(main)
    , m_convert(std::move(convert))
{
    // With no main window or no entries nothing is connected, so the question is never asked.
    if (m_main && !m_entries.isEmpty()) {
        // Asked after the restore's own alerts, from the event loop.
        connect(m_main, &MainWndController::savedListRestored, this,
            [this] { QTimer::singleShot(0, this, &UnfinishedConversions::offer); });
    }
}

QString UnfinishedConversions::questionText(int count)
{
    // A count of exactly one gets its own singular sentence; every other count goes through the %1
    // text.
    if (count == 1)
        return tr("1 conversion did not finish. Convert it again?");
    return tr("%1 conversions did not finish. Convert them again?").arg(count);
}

void UnfinishedConversions::offer()
{
    if (m_asked || !m_main || !m_convert)
        return;
    // Set before the matching, so a later restore signal never asks again, even when this time no
    // item matched.
    m_asked = true;
    // Each unfinished job is one item of the list with its source file (the
    // same file may be in the list more than once).
    QList<LSMediaPtr> medias;
    QSet<const LSMedia*> taken;
    // Each entry takes the first list item with its path that no earlier entry took. For example,
    // two entries for /a.mp4 and three such items take the first two; an entry whose file is not
    // in the list is dropped.
    for (const ConversionJournal::Entry& entry : std::as_const(m_entries)) {
        for (const LSMediaPtr& media : m_main->aryMedias()) {
            if (media->filePath == entry.source && !taken.contains(media.get())) {
                taken.insert(media.get());
                medias << media;
                break;
            }
        }
    }
    // No entry matched an item: nothing to ask.
    if (medias.isEmpty())
        return;
    AlertRequest request;
    request.title = questionText(int(medias.size()));
    request.message = tr("The program ended while they were waiting or converting; their unfinished output "
                         "files have been removed.");
    request.defaultButton = tr("Convert");
    request.alternateButton = tr("Cancel");
    request.style = AlertRequest::Style::Informational;
    request.window = m_main.data();
    if (AlertPanel::runModal(request) == AlertDefaultReturn)
        m_convert(medias);
}
