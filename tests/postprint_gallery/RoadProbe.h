#pragma once
// What the road script cannot see on the screen, answered while the program runs: where a
// named control is (to click it as a user would), what the server holds for the demo's
// delivery ticket after a step, and what each ticket preview offers once its pages are
// there.  The script writes one request line to the ask file; the answer is a JSON line
// appended to the state file (and echoed on stdout).
//
// Requests are tab-separated, the first field an id the answer repeats:
//
//   state LABEL              the ticket row, its stock, the mail and print outcome, the
//                            window in front and its shown page (a message box's text)
//   front                    the window in front only (no server read)
//   where NAME               a visible control (a page's tab, an entry of the open popup)
//   row GRID FIELD VALUE     the row of a visible grid whose field has that value
//
// A preview adds {"preview": n, "caption": ..., "posting_date": ..., "pages": ...} by itself.

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class TRoadProbe : public QObject {
public:
    TRoadProbe(QString stateFile, QString askFile, int ticketUniqueNum);

private:
    void Poll();
    void Answer(const QString& request);
    void WatchPreviews();
    QJsonObject State();
    void Write(QJsonObject line);

    QString FStateFile;
    QString FAskFile;
    int FTicket;
    QTimer FTimer;
    QPointer<QObject> FLastPreview;
    int FPreviews = 0;
};
