#pragma once
// The window shown while a program update downloads.

#include <QDialog>

class QLabel;
class QProgressBar;
class QTextBrowser;

class TClientUpdateForm : public QDialog {
    Q_OBJECT
public:
    explicit TClientUpdateForm(QWidget* parent = nullptr);

    QTextBrowser* Notice = nullptr;
    QLabel* LReceivingUpdateMsg = nullptr;
    QProgressBar* PBar = nullptr;

    /// An empty caption keeps the current one; `failed` turns the label red.
    void ShowProgress(const QString& caption, const QString& label, qint64 position, bool failed);
    void SetSize(qint64 size);
};
