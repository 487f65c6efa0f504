/*
 * Shows the progress of a program update in a window that its caller drives. SetSize comes first,
 * as it sets the range that ShowProgress caps the position to.
 */
#include "ClientUpdateForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
// Where the full installer can be fetched when the update fails.
const char* const kDownloadAddress = "https://qvn.example.com/download";
}

// CustomizeWindowHint drops the default title bar buttons, so the window shows a title but no
// close button.
TClientUpdateForm::TClientUpdateForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Program Update In Progress . . . "));
    Notice = new QTextBrowser(this);
    Notice->setStyleSheet(QStringLiteral("background: white"));
    Notice->setHtml(QStringLiteral("<p align=center>Please wait for the download of this update</p>"
                                   "<p align=center>Upon completion your computer will restart the program "
                                   "automatically.</p>"
                                   "<p align=center>Should the update fail, download QVN_INSTALL.ZIP from %1 "
                                   "and install it.</p>"
                                   "<p align=center>Thank you.</p>")
                        .arg(QString::fromLatin1(kDownloadAddress)));
    LReceivingUpdateMsg = new QLabel(this);
    LReceivingUpdateMsg->setStyleSheet(QStringLiteral("font-weight: bold; color: navy"));
    PBar = new QProgressBar(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Notice, 1);
    layout->addWidget(LReceivingUpdateMsg);
    layout->addWidget(PBar);
}

// The added 1 keeps the range from being 0 to 0, which QProgressBar shows as a busy indicator:
// size 0 gives 0 to 1, and 5,000,000 bytes give 0 to 4883.
void TClientUpdateForm::SetSize(qint64 size)
{
    // QProgressBar counts in int: large files are shown in kilobytes.
    PBar->setRange(0, int(std::min<qint64>(size / 1024 + 1, INT_MAX)));
    PBar->setValue(0);
}

void TClientUpdateForm::ShowProgress(const QString& caption, const QString& label, qint64 position, bool failed)
{
    // An empty caption keeps the present title.
    if (!caption.isEmpty())
        setWindowTitle(caption);
    LReceivingUpdateMsg->setText(label);
    // The style is set on every call, so a later call without failure turns red back to navy.
    LReceivingUpdateMsg->setStyleSheet(failed ? QStringLiteral("font-weight: bold; color: red")
                                              : QStringLiteral("font-weight: bold; color: navy"));
    // On failure the bar stays where the download stopped. Otherwise the position uses the same
    // kilobyte unit as SetSize, and is capped because QProgressBar ignores values outside its
    // range.
    if (!failed)
        PBar->setValue(int(std::min<qint64>(position / 1024, PBar->maximum())));
}
