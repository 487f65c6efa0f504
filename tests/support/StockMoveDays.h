#pragma once
// The day and month sums the ticket triggers keep (STOCK_MOVE_DAYS, STOCK_MOVE_MONTHS)
// against the lines, read through the stock reports' own per-line moves: one row per
// stock row and day or month on which they disagree, with both sides' count and sums.
// Empty when they agree.  And each line's own move day against its ticket.

#define QVN_STOCK_SUMS_DISAGREEING(TABLE, KEY, WHAT, MOVE_KEY)                                                        \
    "SELECT '" WHAT " ' || COALESCE(S.PROD_UNIQUENUM, A.PROD_UNIQUENUM) || ' ' || COALESCE(S." KEY ", A.K) || "       \
    "' kept ' || COALESCE(S.LINES || '/' || S.MRDEBIT || '/' || S.STCREDIT || '/' || S.CTDEBIT || '/' || "            \
    "S.DTCREDIT || '/' || S.ATDEBIT, '-') || ' lines ' || COALESCE(A.N || '/' || A.MR || '/' || A.ST || '/' || "      \
    "A.CT || '/' || A.DT || '/' || A.ADJ, '-') "                                                                      \
    "FROM " TABLE " S FULL JOIN ("                                                                                    \
    "  SELECT I.PROD_UNIQUENUM, " MOVE_KEY " K, COUNT(*) N, SUM(M.MRDEBIT) MR, SUM(M.STCREDIT) ST, "                  \
    "    SUM(M.CTDEBIT) CT, SUM(M.DTCREDIT) DT, SUM(M.ATDEBIT) ADJ "                                                  \
    "  FROM INVENTORY I CROSS JOIN RPT_STOCK_MOVES(I.PROD_UNIQUENUM) M WHERE M.MOVE_DATE IS NOT NULL "                \
    "  GROUP BY 1, 2) A ON A.PROD_UNIQUENUM = S.PROD_UNIQUENUM AND A.K = S." KEY " "                                  \
    "WHERE S.PROD_UNIQUENUM IS NULL OR A.PROD_UNIQUENUM IS NULL OR S.LINES <> A.N "                                   \
    "  OR ABS(S.MRDEBIT - A.MR) > 1E-6 OR ABS(S.STCREDIT - A.ST) > 1E-6 OR ABS(S.CTDEBIT - A.CT) > 1E-6 "             \
    "  OR ABS(S.DTCREDIT - A.DT) > 1E-6 OR ABS(S.ATDEBIT - A.ADJ) > 1E-6 "

inline constexpr const char* kStockSumsDisagreeing =
    QVN_STOCK_SUMS_DISAGREEING("STOCK_MOVE_DAYS", "MOVE_DATE", "day", "M.MOVE_DATE")
    "UNION ALL "
    QVN_STOCK_SUMS_DISAGREEING("STOCK_MOVE_MONTHS", "MONTH_START", "month",
                               "DATEADD(1 - EXTRACT(DAY FROM M.MOVE_DATE) DAY TO M.MOVE_DATE)")
    "ORDER BY 1";

#undef QVN_STOCK_SUMS_DISAGREEING

// The lines whose own move day (TICKETITEMS.MOVE_DATE) is not their ticket's: the ticket's
// day while it counts (final, not void, a counting type), else none.  Empty when they agree.
inline constexpr const char* kLineDaysDisagreeing =
    "SELECT 'line ' || L.TICKET_UNIQUENUM || '/' || L.TICKET_ENTRYNO || ' day ' || COALESCE(L.MOVE_DATE, '-') || "
    "' ticket ' || COALESCE(X.DAY_, '-') "
    "FROM TICKETITEMS L LEFT JOIN ("
    "  SELECT T.TICKET_UNIQUENUM, IIF(T.POSTED = 'T' AND COALESCE(T.VOID, 'F') <> 'T' "
    "    AND SUBSTRING(T.TICKET_TYPE FROM 2 FOR 1) NOT IN ('P', 'L', '') "
    "    AND SUBSTRING(T.TICKET_TYPE FROM 1 FOR 1) IN ('D', 'S', 'C', 'M', 'A', 'P'), "
    "    COALESCE(CAST(T.DATETIMECOMPLETED AS DATE), T.ISSUEDATE), NULL) DAY_ "
    "  FROM TICKETS T) X ON X.TICKET_UNIQUENUM = L.TICKET_UNIQUENUM "
    "WHERE L.MOVE_DATE IS DISTINCT FROM X.DAY_ "
    "ORDER BY 1";

// The copies of the lines that move stock (STOCK_MOVE_LINES) against the lines and their
// tickets: one row per line with a move day and a stock row whose copy is missing or
// differs, and per copy of no such line.  Empty when they agree.
#define QVN_MOVE_LINE_TEXT(A)                                                                                         \
    A ".PROD_UNIQUENUM || ' ' || " A ".MOVE_DATE || ' ' || COALESCE(" A ".TICKET_ID, '-') || '/' || "                 \
    "COALESCE(" A ".TICKET_TYPE, '-') || '/' || COALESCE(" A ".ISSUEDATE, '-') || '/' || "                           \
    "COALESCE(" A ".COMPLETED, '-') || ' ' || COALESCE(" A ".DEBITQUANTITY, '-') || '/' || "                          \
    "COALESCE(" A ".CREDITQUANTITY, '-') || ' ' || COALESCE(" A ".PROD_NAME, '-') || '/' || "                        \
    "COALESCE(" A ".PROD_CODE, '-') || '/' || COALESCE(" A ".UNITWEIGHT, '-') || ' ' || "                            \
    "COALESCE(" A ".TANK_UNIQUENUM, '-') || '/' || COALESCE(" A ".TANK_NAME, '-')"

inline constexpr const char* kMoveLinesDisagreeing =
    "SELECT 'copy ' || COALESCE(L.TICKET_UNIQUENUM, S.TICKET_UNIQUENUM) || '/' || "
    "COALESCE(L.TICKET_ENTRYNO, S.TICKET_ENTRYNO) || ' kept ' || COALESCE(" QVN_MOVE_LINE_TEXT("S") ", '-') || "
    "' line ' || COALESCE(" QVN_MOVE_LINE_TEXT("L") ", '-') "
    "FROM (SELECT I.TICKET_UNIQUENUM, I.TICKET_ENTRYNO, I.PROD_UNIQUENUM, I.MOVE_DATE, T.TICKET_ID, T.TICKET_TYPE, "
    "    T.ISSUEDATE, CAST(T.DATETIMECOMPLETED AS DATE) COMPLETED, I.DEBITQUANTITY, I.CREDITQUANTITY, I.PROD_NAME, "
    "    I.PROD_CODE, I.UNITWEIGHT, I.TANK_UNIQUENUM, I.TANK_NAME "
    "  FROM TICKETITEMS I LEFT JOIN TICKETS T ON T.TICKET_UNIQUENUM = I.TICKET_UNIQUENUM "
    "  WHERE I.MOVE_DATE IS NOT NULL AND I.PROD_UNIQUENUM IS NOT NULL) L "
    "FULL JOIN STOCK_MOVE_LINES S ON S.TICKET_UNIQUENUM = L.TICKET_UNIQUENUM AND S.TICKET_ENTRYNO = L.TICKET_ENTRYNO "
    "WHERE " QVN_MOVE_LINE_TEXT("S") " IS DISTINCT FROM " QVN_MOVE_LINE_TEXT("L") " "
    "ORDER BY 1";

#undef QVN_MOVE_LINE_TEXT
