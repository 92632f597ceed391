#pragma once

#include <QDialog>

// The about box: the application's picture, name, version and a link to
// its website.
class AboutWndCtl : public QDialog
{
    Q_OBJECT
public:
    explicit AboutWndCtl(QWidget* parent = nullptr);
    QString websiteAddress() const;
};
