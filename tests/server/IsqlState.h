#pragma once
// What a hostile client could have changed in a test server's database, read by the
// database's owner with isql-fb, a program apart from thinserver and its checks: every
// object of the schema with its owner, every privilege, the users with their superuser
// and manager flags and passwords, and what a test adds.  Compared before and after a
// table of probes, it shows that nothing changed and that no object was made behind the
// server's back (by SYSDBA, say, through an external statement).

#include "support/TestServer.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

/// The state's lines, sorted; nullopt when isql-fb is not installed.  The embedded engine
/// keeps a local database to one process, so the server is stopped while isql-fb reads it
/// and started again (its clients have to connect again); a database on a Firebird
/// server is read beside it.  `extraSql`: more SELECTs, each ending with ';'.
inline std::optional<QByteArrayList> IsqlState(TestServer& server, const QByteArray& extraSql = {})
{
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty())
        return std::nullopt;
    const FirebirdServerRoad road = TestFirebirdServer();
    if (!road.IsSet())
        server.Stop();
    QStringList args{QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")};
    if (road.IsSet())
        args << QStringLiteral("-password") << road.password;
    args << server.DatabaseName();
    QProcess p;
    p.start(isql, args);
    const QByteArray script =
        "SET HEADING OFF;\n"
        "SELECT 'OBJECT ' || T || ' ' || TRIM(N) || ' ' || COALESCE(TRIM(O), '') FROM ("
        " SELECT 'TABLE' T, RDB$RELATION_NAME N, RDB$OWNER_NAME O FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
        " UNION ALL SELECT 'PROCEDURE', RDB$PROCEDURE_NAME, RDB$OWNER_NAME FROM RDB$PROCEDURES"
        "   WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
        " UNION ALL SELECT 'FUNCTION', RDB$FUNCTION_NAME, RDB$OWNER_NAME FROM RDB$FUNCTIONS"
        "   WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
        " UNION ALL SELECT 'TRIGGER', RDB$TRIGGER_NAME, COALESCE(RDB$TRIGGER_INACTIVE, 0) FROM RDB$TRIGGERS"
        "   WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
        " UNION ALL SELECT 'SEQUENCE', RDB$GENERATOR_NAME, RDB$OWNER_NAME FROM RDB$GENERATORS"
        "   WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
        " UNION ALL SELECT 'EXCEPTION', RDB$EXCEPTION_NAME, RDB$OWNER_NAME FROM RDB$EXCEPTIONS"
        "   WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
        " UNION ALL SELECT 'ROLE', RDB$ROLE_NAME, RDB$OWNER_NAME FROM RDB$ROLES"
        " UNION ALL SELECT 'INDEX', RDB$INDEX_NAME, RDB$RELATION_NAME FROM RDB$INDICES"
        "   WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
        " UNION ALL SELECT 'PRIVILEGE', TRIM(RDB$USER) || ' ' || TRIM(RDB$PRIVILEGE) || COALESCE(RDB$GRANT_OPTION, 0)"
        "   || ' ' || TRIM(RDB$RELATION_NAME) || ' ' || COALESCE(TRIM(RDB$FIELD_NAME), ''), RDB$GRANTOR"
        "   FROM RDB$USER_PRIVILEGES) ORDER BY 1;\n"
        "SELECT 'USER ' || U.USER_UNIQUENUM || ' ' || U.USER_NAME || ' ' || COALESCE(U.IS_ADMIN, '-') ||"
        " COALESCE(U.IS_MANAGER, '-') || COALESCE(U.IS_SUBADMIN, '-') || COALESCE(U.USER_STATUS, '-') || ' ' ||"
        " COALESCE(U.USER_FULLNAME, '') || ' ' || COALESCE(P.USER_PASSWORD, '')"
        " FROM USERS U FULL JOIN USER_PASSWORDS P ON P.USER_UNIQUENUM = U.USER_UNIQUENUM ORDER BY 1;\n" +
        extraSql + "\nQUIT;\n";
    p.write(script);
    p.closeWriteChannel();
    const bool finished = p.waitForFinished(120000);
    const QByteArray out = p.readAllStandardOutput();
    const QByteArray err = p.readAllStandardError();
    if (!road.IsSet())
        EXPECT_TRUE(server.Start()) << server.Error().toStdString();
    EXPECT_TRUE(finished && p.exitCode() == 0 && err.trimmed().isEmpty())
        << "isql-fb: " << err.toStdString() << out.left(2000).toStdString();
    QByteArrayList lines;
    for (const QByteArray& line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            lines.push_back(line.trimmed());
    std::sort(lines.begin(), lines.end());
    EXPECT_GT(lines.size(), 100) << out.left(2000).toStdString();
    return lines;
}

/// The lines one state has and the other lacks, marked "-" (gone) and "+" (new).
inline std::string IsqlStateChanges(const QByteArrayList& before, const QByteArrayList& after)
{
    QByteArrayList gone, added;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    QByteArray text;
    for (const QByteArray& l : gone)
        text += "- " + l + '\n';
    for (const QByteArray& l : added)
        text += "+ " + l + '\n';
    return text.toStdString();
}
