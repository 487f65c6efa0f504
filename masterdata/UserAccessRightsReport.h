#pragma once
// ppReportThinUserAccessRights: who may create tickets, or only re-print them, for which
// mud companies at a warehouse (Letter).  Built once here, so that the users register and
// the warehouse menu print the same layout.

#include "platform/data/DataSource.h"
#include "platform/report/DBPipeline.h"
#include "platform/report/Report.h"

#include <QDateTime>
#include <memory>

class TDataSet;

class TUserAccessRightsReport {
public:
    /// rows: USER_IN_WAREHOUSE's rows in the order HOUSE_NAME, CREATE_TICKETS DESC,
    /// USER_NAME, USER_FULLNAME, MUD_NAME; asOf: the server's date for the title.
    TUserAccessRightsReport(TDataSet* rows, const QDateTime& asOf);
    qvn::report::TppReport Report{QStringLiteral("ppReportThinUserAccessRights")};

    /// A user whose last logon is older than this is marked "expired".
    static constexpr int ExpiredAfterDays = 180;

private:
    TDataSource FSource;
    std::unique_ptr<qvn::report::TppDBPipeline> FPipeline;
    bool FFirstDetail = false;
};
