#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

inline const QString ZKLoadingPrgWndCanceledNotification = QStringLiteral("ZKLoadingPrgWndCanceledNotification");

// The loading sheet: a title, the file being opened, a progress bar and
// Cancel. It is shown window-modal on its parent and never on its own.
class ZKLoadingWndCtl : public QDialog
{
    Q_OBJECT
public:
    explicit ZKLoadingWndCtl(QWidget* parent = nullptr);

    // Shows the sheet on the parent with the title and an empty bar (0 to 1).
    void startLoading(const QString& title, QWidget* parent);
    void updateProgress(double progress);
    // Ignored when empty.
    void updateSubTitle(const QString& subTitle);
    // Empties the sub-title, sets the progress to 0 and closes the sheet.
    void endLoading();

    bool isLoading() const { return isVisible(); }
    double progress() const;
    QString title() const;
    QString subTitle() const;
    QPushButton* cancelButton() const { return m_btnCancel; }

public slots:
    // Posts ZKLoadingPrgWndCanceledNotification (no object, no details).
    void cancelDown();

protected:
    void reject() override;   // Esc and the window's close button cancel too
    void resizeEvent(QResizeEvent* event) override;

private:
    void showSubTitle();

    QLabel* m_lblPrgTip = nullptr;
    QLabel* m_lblSaveProgress = nullptr;
    QProgressBar* m_prgSaving = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QString m_subTitle;
};
