#include "app/StaffRight.h"

#include "app/Session.h"

bool RecomputeWarehouseStaffRight(TQVN_Session& session, const QString& houseStatus, const QString& wIsWarehouse,
                                  const QString& training)
{
    TRightsBlock& r = session.RightsBlock;
    const bool staff = r.Has(urWarehouseUser) && houseStatus == QLatin1String("T") &&
                       (wIsWarehouse == QLatin1String("T") || training == QLatin1String("T"));
    r.Set(urWarehouseStaff, staff);
    r.Set(urNeitherSubAdminNorStaff, !r.Has(urSubAdmin) && !staff);
    return staff;
}
