/*
 * Shows the memo dialog on one field of a demo row, outside the test framework. It starts its own
 * thinserver, logs in as ADMIN, loads a mud company into a cached dataset and binds ADDRESS to the
 * dialog through a data source. Once the dialog closes, the outcome and the field's text are
 * printed. Cancelling still exits with 0; a missing server or row gives 1.
 */
#include "ThinNet/ThinClientDataSet.h"
#include "app/CenteredDialogs.h"
#include "app/FDBMemo.h"
#include "app/MyMessages.h"
#include "app/UsFormats.h"
#include "platform/ui/DBControls.h"
#include "support/LogInSocket.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    // Must be set before QApplication is created. Set the variable to a screen platform to see the
    // window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setApplicationDisplayName(QStringLiteral("QVN"));
    SetUsFormats();

    TestServer server;
    if (!server.IsRunning()) {
        std::fprintf(stderr, "thinserver: %s\n", qPrintable(server.Error()));
        return 1;
    }
    TThinClientSocket socket;
    LogInSocket(socket, server, QStringLiteral("ADMIN"));

    // The mud company's comment-like text: a field long enough to show the counter.
    TThinClientDataSet ds;
    ds.Name = QStringLiteral("ThinMudCompanies");
    ds.SetThinClientSocket(&socket);
    ds.SetUpdateMethod(umCached);
    ds.UpdateTableName = QStringLiteral("MUDCOMPANIES");
    ds.PrimeFields = QStringList{"MUD_UNIQUENUM"};
    ds.SetSQLText(QStringLiteral("SELECT MUD_UNIQUENUM, MUD_NAME, ADDRESS FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = 10"));
    ds.Open();
    if (!ds.Active() || ds.IsEmpty()) {
        std::fprintf(stderr, "no demo row\n");
        return 1;
    }
    TDataSource source;
    source.SetDataSet(&ds);

    auto* memo = new TFDBMemo();
    memo->DBMemo->SetDataSource(&source);
    memo->DBMemo->SetDataField(QStringLiteral("ADDRESS"));
    const QStringList args = app.arguments();
    const int at = int(args.indexOf(QStringLiteral("--quit-after")));
    // Rejects the dialog after the given number of milliseconds; without a number behind it the
    // option is ignored.
    if (at >= 0 && at + 1 < args.size()) QTimer::singleShot(args.at(at + 1).toInt(), memo, &QDialog::reject);
    const bool saved = ExecuteDialogCentered(memo, nullptr);
    std::printf("%s %s: %s\n", saved ? "saved" : "not saved", qPrintable(ds.FieldByName("MUD_NAME")->AsString()),
                qPrintable(ds.FieldByName("ADDRESS")->AsString()));
    return 0;
}
