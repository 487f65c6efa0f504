/*
 * Puts the program's message boxes and its date form on screen with fixed sample content. With
 * --shots and a folder, each one is drawn, saved there as a PNG and the program ends with nobody
 * having to answer. Without it the same samples open one after another, each waiting for an
 * answer, and the date chosen is shown last. Both ways run through the list in Samples and rely on
 * the formats, fonts and zoom that main sets before the first form is built.
 */
#include "app/FormStyling.h"
#include "app/InputDate.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/UsFormats.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QLabel>
#include <QTimer>

namespace {

// The file text goes into the PNG's name, so two samples sharing it would overwrite each other's
// picture. Type and buttons reach the dialog unchanged, the buttons as or-ed mb flags.
struct Sample {
    const char* file;
    QString text;
    int type;
    int buttons;
};

// The texts cover \r, \r\n and \n line ends, an empty line, eight lines with descenders in the
// last, and 250 letters with no space to break at.
QList<Sample> Samples()
{
    return {
        {"warning-ok", "Changes pending. Please Post or Cancel First", mtWarning, mbOK},
        {"error-retry", "Quantity must be greater than zero", mtError, mbRetry},
        {"information-ok", "Duplicated Ticket DT0000123456\ras a New Ticket DT0000123457",
         mtInformation, mbOK},
        {"confirmation-yesno", "Do you want to print tickets and reports in color?",
         mtConfirmation, mbYes | mbNo},
        {"confirmation-nook", "Delete this product?", mtConfirmation, mbNo | mbOK},
        {"custom-long", QString(250, u'X'), mtCustom, mbOK},
        {"login-error", "Login\r Bad Login Attempt\rYour User Name or Password can not be validated.",
         mtError, mbOK},
        {"crlf", "Connect failed\r\nServer 127.0.0.1\r\n\r\nTry again", mtError, mbRetry},
        {"lf", "one\ntwo\nthree\nfour", mtInformation, mbNo | mbOK},
        {"eight-lines", "Line 1\rLine 2\rLine 3\rLine 4\rLine 5\rLine 6\rLine 7\rLast line gjpqy", mtWarning, mbOK},
    };
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform when constructed. A value already in
    // the environment wins, which is how the boxes can be brought onto a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setApplicationDisplayName(QStringLiteral("QVN"));
    SetUsFormats();
    ApplyProgramFonts();
    const QStringList args = app.arguments();
    const int at = int(args.indexOf(QStringLiteral("--shots")));
    const int zoomAt = int(args.indexOf(QStringLiteral("--zoom")));
    if (zoomAt >= 0 && zoomAt + 1 < args.size())
        ScreenZoom = args.at(zoomAt + 1).toInt();

    if (at >= 0 && at + 1 < args.size()) {
        const QString folder = args.at(at + 1);
        QDir().mkpath(folder);
        // The zoom is part of the name, so runs at several zooms can share a folder: at 150 the
        // "lf" sample becomes msg-lf-z150.png.
        const QString suffix = QStringLiteral("-z") + QString::number(ScreenZoom) + ".png";
        for (const Sample& s : Samples()) {
            TMessageDialog d(s.text, s.type, s.buttons, 0);
            d.show();
            // Lets the pending show and layout events run, so the grab gets the finished dialog.
            QApplication::processEvents();
            d.grab().save(folder + "/msg-" + s.file + suffix);
        }
        auto* date = new TFInputDate;
        date->TitleTicket_ID->setText(QStringLiteral("DT0000123456"));
        date->TitleDate->setText(QStringLiteral("Date Completed"));
        date->MyMonthCalendar->setSelectedDate(QDate(2024, 3, 15));
        date->show();
        QApplication::processEvents();
        date->grab().save(folder + "/input-date" + suffix);
        date->close();
        return 0;
    }

    for (const Sample& s : Samples())
        ShowMessageBox(s.text, s.type, s.buttons, 0);
    auto* date = new TFInputDate;
    date->TitleTicket_ID->setText(QStringLiteral("DT0000123456"));
    date->TitleDate->setText(QStringLiteral("Date Completed"));
    date->MyMonthCalendar->setSelectedDate(QDate::currentDate());
    date->exec();
    // The date form leaves its result in the session, so it can be read only after exec has
    // returned.
    ShowMessageBox(QStringLiteral("Date chosen: ") + QVN_Login().InputDateText, mtInformation, mbOK);
    return 0;
}
