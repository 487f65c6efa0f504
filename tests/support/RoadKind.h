#pragma once
// Which demo user the window roads log in as. The roads log in as ADMIN unless
// QVN_TEST_LOGIN names CLERK, MANAGER, MUDCO or CUSTOMER; then every road that would log in as
// ADMIN logs in as that user instead, so the same tests show what a lower kind meets.
// A road a kind is kept out of says so once with REQUIRE_KIND, and is skipped with the
// reason for the kinds below it.

#include <QString>
#include <gtest/gtest.h>

/// The kinds of the demo users, least first: a mud company user writes only his truck and
/// van tickets; a customer user also keeps the registers of the Administration tab; staff
/// make every ticket at a read/write warehouse; a manager is staff who is also a Sub Admin
/// (the administrator's kind, below the superuser); the superuser does everything.
enum class TRoadKind { MudCo, Customer, Staff, Manager, Superuser };

/// The kind the roads run as (QVN_TEST_LOGIN; ADMIN when unset). A name the switch does
/// not know stops the program: a typo must not quietly run everything as ADMIN.
TRoadKind RoadKind();
/// The demo user of a kind: ADMIN, MANAGER, CLERK, MUDCO, CUSTOMER.
QString RoadKindUser(TRoadKind kind);
/// The user a road logs in as when it asks for `asked`: the switch's user in place of
/// ADMIN, any other user as asked.
QString RoadLoginName(const QString& asked);
/// The reason a road needing `least` is skipped under the switch's kind; empty when it runs.
std::string RoadSkipReason(TRoadKind least, const char* why);

/// Skips the current test when the switch's kind is below `least`; `why` names the rule
/// that keeps the lower kinds out.
#define REQUIRE_KIND(least, why)                                              \
    do {                                                                      \
        const std::string qvnSkipReason = RoadSkipReason((least), (why));     \
        if (!qvnSkipReason.empty()) GTEST_SKIP() << qvnSkipReason;            \
    } while (0)
