#pragma once

#include "Convert/ConversionJournal.h"

#include "Media/LSMedia.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class MainWndController;

// The conversions a killed (or crashed) earlier run left unfinished: once the
// saved list is back, the items they were made from are offered for
// conversion again ("3 conversions did not finish. Convert them again?");
// "Convert" puts them in the queue, "Cancel" leaves them in the list. Asked
// once per start. Interface thread only.
class UnfinishedConversions : public QObject
{
    Q_OBJECT

public:
    // `convert` puts the chosen items in the queue (AppController::convertMedias).
    using Convert = std::function<void(const QList<LSMediaPtr>&)>;
    UnfinishedConversions(QList<ConversionJournal::Entry> entries, MainWndController* main, Convert convert,
        QObject* parent = nullptr);

    // The question for `count` conversions.
    static QString questionText(int count);

private:
    void offer();

    QList<ConversionJournal::Entry> m_entries;
    QPointer<MainWndController> m_main;
    Convert m_convert;
    bool m_asked = false;
};
