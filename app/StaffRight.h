#pragma once
// The one place where the warehouse staff right is decided once a warehouse is chosen.

#include <QString>

#include <functional>

class TQVN_Session;

/// Recomputes urWarehouseStaff for the warehouse row just made current, and with it
/// urNeitherSubAdminNorStaff.  Staff means: the user is a warehouse user, the warehouse
/// is active (HOUSE_STATUS "T") and the user works there as warehouse staff
/// (W_IS_WAREHOUSE "T") or the warehouse is a training warehouse (TRAINING "T").
///
/// This holds for the superuser too: the staff right granted at login is only a start
/// value, and a superuser who is not a warehouse user (IS_WAREHOUSE not "T") loses it as
/// soon as a warehouse is chosen.  Returns the new staff right.
bool RecomputeWarehouseStaffRight(TQVN_Session& session, const QString& houseStatus, const QString& wIsWarehouse,
                                  const QString& training);

/// Sets the edit rights (mud companies, customers, suppliers, wholesalers, products, well
/// sites) at the warehouse just made current.  Staff hold those of their IS_CANEDIT* flags
/// that are not "F" (`userFlag` reads one), products only at an active warehouse; any other
/// warehouse user holds them all; the rights of anyone else stay as they are.
void ApplyWarehouseEditRights(TQVN_Session& session, bool staff, bool houseActive,
                              const std::function<QString(const char*)>& userFlag);
