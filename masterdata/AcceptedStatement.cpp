/*
 * Runs one statement on the shared ThinQuery and commits whether or not it failed, then judges it
 * by the error text from the call or from the exception.
 */
#include "masterdata/AcceptedStatement.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "platform/data/DataError.h"

bool ExecSQLAndCommitAccepted(const QString& SQL)
{
    TThinClientDataSet& q = DM->ThinQuery;
    QString error;
    try {
        q.ExecuteSQLText(SQL, &error);
    } catch (const EDatabaseError& e) {
        // Text the call has already filled in wins over the exception's.
        if (error.isEmpty()) error = e.Message();
    }
    CommitRetain();
    if (error.isEmpty()) return true;
    const TThinClientSocket* socket = q.ThinClientSocket();
    if (!socket || !socket->OnSQLError) ShowMessageBox(error, mtError, mbOK);
    return false;
}
