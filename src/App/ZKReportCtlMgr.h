#pragma once

#include <QString>
#include <QVariantMap>

// The usage-and-crash-report service. This build ships none: starting it
// and recording events keep nothing and send nothing. The contact page is
// the only feedback channel.
class ZKReportCtlMgr
{
public:
    // Made once, also when first asked from several threads at once.
    static ZKReportCtlMgr* sharedMgr();

    void registWithAppIdentitifier(const QString& secret);
    void reportEventID(const QString& eventName, const QVariantMap& params = {});
    void showFeedBackWindow();
    void submitEvents() {}

    bool isRegistered() const { return !m_secret.isEmpty(); }

    // The application's secret of the report service.
    static QString applicationSecret();

private:
    ZKReportCtlMgr() = default;
    QString m_secret;
};
