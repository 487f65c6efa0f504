#pragma once
// The day sums the ticket triggers keep (STOCK_MOVE_DAYS) against the lines, read
// through the stock reports' own per-line moves: one row per stock row and day on which
// they disagree, with both sides' count and sums.  Empty when they agree.

inline constexpr const char* kStockMoveDaysDisagreeing =
    "SELECT COALESCE(S.PROD_UNIQUENUM, A.PROD_UNIQUENUM) || ' ' || COALESCE(S.MOVE_DATE, A.MOVE_DATE) || ' kept ' || "
    "COALESCE(S.LINES || '/' || S.MRDEBIT || '/' || S.STCREDIT || '/' || S.CTDEBIT || '/' || S.DTCREDIT || '/' || "
    "S.ATDEBIT, '-') || ' lines ' || COALESCE(A.N || '/' || A.MR || '/' || A.ST || '/' || A.CT || '/' || A.DT || "
    "'/' || A.ADJ, '-') "
    "FROM STOCK_MOVE_DAYS S FULL JOIN ("
    "  SELECT I.PROD_UNIQUENUM, M.MOVE_DATE, COUNT(*) N, SUM(M.MRDEBIT) MR, SUM(M.STCREDIT) ST, "
    "    SUM(M.CTDEBIT) CT, SUM(M.DTCREDIT) DT, SUM(M.ATDEBIT) ADJ "
    "  FROM INVENTORY I CROSS JOIN RPT_STOCK_MOVES(I.PROD_UNIQUENUM) M WHERE M.MOVE_DATE IS NOT NULL "
    "  GROUP BY 1, 2) A ON A.PROD_UNIQUENUM = S.PROD_UNIQUENUM AND A.MOVE_DATE = S.MOVE_DATE "
    "WHERE S.PROD_UNIQUENUM IS NULL OR A.PROD_UNIQUENUM IS NULL OR S.LINES <> A.N "
    "  OR ABS(S.MRDEBIT - A.MR) > 1E-6 OR ABS(S.STCREDIT - A.ST) > 1E-6 OR ABS(S.CTDEBIT - A.CT) > 1E-6 "
    "  OR ABS(S.DTCREDIT - A.DT) > 1E-6 OR ABS(S.ATDEBIT - A.ADJ) > 1E-6 "
    "ORDER BY 1";
