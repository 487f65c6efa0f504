/*
 * Settles once per process which demo user the tests run as, taken from QVN_TEST_LOGIN, and
 * answers login names and skip reasons from that one choice. The first RoadKind() call reads the
 * variable, so changing it later has no effect.
 */
#include "support/RoadKind.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {
// Indexed by TRoadKind, so the order must follow the enum: CLERK at 2 is Staff, and RoadKind()
// casts the matching index straight back to the kind.
const char* const kindUsers[] = {"MUDCO", "CUSTOMER", "CLERK", "MANAGER", "ADMIN"};
}

TRoadKind RoadKind()
{
    static const TRoadKind kind = [] {
        const QString name = qEnvironmentVariable("QVN_TEST_LOGIN").trimmed().toUpper();
        if (name.isEmpty())
            return TRoadKind::Superuser;
        for (int k = 0; k < int(std::size(kindUsers)); ++k)
            if (name == QLatin1String(kindUsers[k]))
                return TRoadKind(k);
        std::fprintf(stderr, "QVN_TEST_LOGIN=%s: not one of ADMIN, MANAGER, CLERK, MUDCO, CUSTOMER\n", qPrintable(name));
        std::exit(2);
    }();
    return kind;
}

QString RoadKindUser(TRoadKind kind)
{
    return QLatin1String(kindUsers[int(kind)]);
}

QString RoadLoginName(const QString& asked)
{
    return asked.compare(QLatin1String("ADMIN"), Qt::CaseInsensitive) == 0 ? RoadKindUser(RoadKind()) : asked;
}

std::string RoadSkipReason(TRoadKind least, const char* why)
{
    if (RoadKind() >= least)
        return {};
    return "needs " + RoadKindUser(least).toStdString() + " or above, runs as " +
           RoadKindUser(RoadKind()).toStdString() + ": " + why;
}
