/*
 * Settles the session's rights for a chosen warehouse: the first function decides the staff right,
 * and its result can serve as the second's `staff` argument when the edit rights are set.
 */
#include "app/StaffRight.h"

#include "app/Session.h"

bool RecomputeWarehouseStaffRight(TQVN_Session& session, const QString& houseStatus, const QString& wIsWarehouse,
                                  const QString& training)
{
    TRightsBlock& r = session.RightsBlock;
    // An active training house with wIsWarehouse "F" still gives a warehouse user staff;
    // houseStatus "F" never does.
    const bool staff = r.Has(urWarehouseUser) && houseStatus == QLatin1String("T") &&
                       (wIsWarehouse == QLatin1String("T") || training == QLatin1String("T"));
    r.Set(urWarehouseStaff, staff);
    r.Set(urNeitherSubAdminNorStaff, !r.Has(urSubAdmin) && !staff);
    return staff;
}

void ApplyWarehouseEditRights(TQVN_Session& session, bool staff, bool houseActive,
                              const std::function<QString(const char*)>& userFlag)
{
    TRightsBlock& r = session.RightsBlock;
    if (staff) {
        // Only an exact "F" refuses, so an empty flag grants the right.
        auto notF = [&](const char* c) { return userFlag(c) != QLatin1String("F"); };
        r.Set(urCanEditMudCompanies, notF("IS_CANEDITMUDCOMPANIES"));
        r.Set(urCanEditCustomers, notF("IS_CANEDITCUSTOMERS"));
        r.Set(urCanEditSuppliers, notF("IS_CANEDITSUPPLIERS"));
        r.Set(urCanEditWholesalers, notF("IS_CANEDITWHOLESALERS"));
        r.Set(urCanEditProducts, notF("IS_CANEDITPRODUCTS") && houseActive);
        r.Set(urCanEditWellsites, notF("IS_CANEDITWELLSITES"));
    } else if (r.Has(urWarehouseUser)) {
        // Relies on consecutive enumerators: a right inserted between these two would be granted
        // here as well.
        for (int right = urCanEditMudCompanies; right <= urCanEditWellsites; ++right) r.Set(right, true);
    }
}
