#pragma once
// The day and month sums the ticket triggers keep (STOCK_MOVE_DAYS, STOCK_MOVE_MONTHS)
// against the lines, read through the stock reports' own per-line moves: one row per
// stock row and day or month on which they disagree, with both sides' count and sums.
// Empty when they agree.  And each line's own move day against its ticket, each ticket's
// kept weight against its lines, and each ticket's head against the ticket.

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

// The sites' month sums the ticket triggers keep (SITE_MOVE_MONTHS) against the well-site
// moves the reports read line by line (RPT_WELLSITE_MOVES), with the purchase name as the
// reports take it (the line's, else its stock row's); and a kept row held twice.  One row
// per disagreement, empty when they agree.  Both sides are summed in one grouping (a join
// of the two groupings read the lines once per kept row).
inline constexpr const char* kSiteSumsDisagreeing =
    "SELECT 'site ' || SITE_UNIQUENUM || ' ' || MONTH_START || ' stock row ' || COALESCE(PROD_UNIQUENUM, '-') "
    "  || ' kept ' || SUM(KEPT_LINES) || '/' || SUM(KEPT_QTY) || ' lines ' || SUM(LINES) || '/' || SUM(QTY) "
    "FROM (SELECT K.SITE_UNIQUENUM, K.MONTH_START, K.HOUSE_UNIQUENUM, K.MUD_UNIQUENUM, K.PROD_UNIQUENUM, "
    "        K.DANGEROUSGOODS, COALESCE(K.PROD_NAME_PURCHASED, I.PROD_NAME_PURCHASED) PURCHASED, K.LINES KEPT_LINES, "
    "        K.QTY KEPT_QTY, 0 LINES, CAST(0 AS DOUBLE PRECISION) QTY "
    "      FROM SITE_MOVE_MONTHS K LEFT JOIN INVENTORY I ON I.PROD_UNIQUENUM = K.PROD_UNIQUENUM "
    "      UNION ALL "
    "      SELECT M.SITE_UNIQUENUM, DATEADD(1 - EXTRACT(DAY FROM M.MOVE_DATE) DAY TO M.MOVE_DATE), M.HOUSE_UNIQUENUM, "
    "        M.MUD_UNIQUENUM, M.PROD_UNIQUENUM, M.DANGEROUSGOODS, M.PROD_NAME_PURCHASED, 0, 0, 1, M.QTY "
    "      FROM RPT_WELLSITE_MOVES(NULL) M WHERE M.MOVE_DATE IS NOT NULL) X "
    "GROUP BY SITE_UNIQUENUM, MONTH_START, HOUSE_UNIQUENUM, MUD_UNIQUENUM, PROD_UNIQUENUM, DANGEROUSGOODS, PURCHASED "
    "HAVING SUM(KEPT_LINES) <> SUM(LINES) OR ABS(SUM(KEPT_QTY) - SUM(QTY)) > 1E-6 "
    "UNION ALL "
    "SELECT 'site ' || SITE_UNIQUENUM || ' ' || MONTH_START || ' stock row ' || COALESCE(PROD_UNIQUENUM, '-') "
    "  || ' kept in ' || COUNT(*) || ' rows' "
    "FROM SITE_MOVE_MONTHS "
    "GROUP BY SITE_UNIQUENUM, MONTH_START, HOUSE_UNIQUENUM, MUD_UNIQUENUM, PROD_UNIQUENUM, DANGEROUSGOODS, "
    "  PROD_NAME_PURCHASED HAVING COUNT(*) > 1 OR MIN(LINES) <= 0 "
    "ORDER BY 1";

// The tickets whose kept weight (TICKET_WEIGHTS) is not the sum of their lines' weights
// read as the reports read them, to the last bit, or that have lines and no kept row, or a
// kept row and no lines.  Empty when they agree.  Each ticket is looked up by its key, so
// the check stays linear on a large database.
inline constexpr const char* kTicketWeightsDisagreeing =
    "SELECT 'weight ' || X.TICKET_UNIQUENUM || ' kept ' || COALESCE(X.KEPT, '-') || ' lines ' || COALESCE(X.LINES, '-') "
    "FROM (SELECT D.TICKET_UNIQUENUM, "
    "    (SELECT K.WEIGHT FROM TICKET_WEIGHTS K WHERE K.TICKET_UNIQUENUM = D.TICKET_UNIQUENUM) KEPT, "
    "    (SELECT SUM(COALESCE(L.WEIGHT, 0)) FROM TICKETITEMS L WHERE L.TICKET_UNIQUENUM = D.TICKET_UNIQUENUM) LINES "
    "  FROM (SELECT TICKET_UNIQUENUM FROM TICKETITEMS UNION SELECT TICKET_UNIQUENUM FROM TICKET_WEIGHTS) D) X "
    "WHERE X.KEPT IS DISTINCT FROM X.LINES "
    "ORDER BY 1";

// The tickets whose head (TICKET_HEADS) is missing or is not a copy of their own columns,
// and the heads of no ticket.  Empty when they agree.  Each side looks the other up by its
// key, so the check stays linear on a large database.
inline constexpr const char* kTicketHeadsDisagreeing =
    "SELECT 'head ' || T.TICKET_UNIQUENUM || IIF(H.TICKET_UNIQUENUM IS NULL, ' missing', ' differs') "
    "FROM TICKETS T LEFT JOIN TICKET_HEADS H ON H.TICKET_UNIQUENUM = T.TICKET_UNIQUENUM "
    "WHERE H.TICKET_UNIQUENUM IS NULL OR "
    "H.TICKET_ID IS DISTINCT FROM T.TICKET_ID OR H.TICKET_NO IS DISTINCT FROM T.TICKET_NO OR "
    "H.TICKET_TYPE IS DISTINCT FROM T.TICKET_TYPE OR "
    "H.REF_TICKET_UNIQUENUM IS DISTINCT FROM T.REF_TICKET_UNIQUENUM OR "
    "H.REF_TICKET_ID IS DISTINCT FROM T.REF_TICKET_ID OR "
    "H.ORIG_REF_UNIQUENUM IS DISTINCT FROM T.ORIG_REF_UNIQUENUM OR "
    "H.HOUSE_UNIQUENUM IS DISTINCT FROM T.HOUSE_UNIQUENUM OR "
    "H.DEST_HOUSE_UNIQUENUM IS DISTINCT FROM T.DEST_HOUSE_UNIQUENUM OR "
    "H.CUST_UNIQUENUM IS DISTINCT FROM T.CUST_UNIQUENUM OR "
    "H.MUD_UNIQUENUM IS DISTINCT FROM T.MUD_UNIQUENUM OR "
    "H.MUDSTOCK_UNIQUENUM IS DISTINCT FROM T.MUDSTOCK_UNIQUENUM OR "
    "H.SUP_UNIQUENUM IS DISTINCT FROM T.SUP_UNIQUENUM OR "
    "H.SHIPTOSITE_UNIQUENUM IS DISTINCT FROM T.SHIPTOSITE_UNIQUENUM OR "
    "H.SOLDTOSITE_UNIQUENUM IS DISTINCT FROM T.SOLDTOSITE_UNIQUENUM OR "
    "H.ORIGSITE_UNIQUENUM IS DISTINCT FROM T.ORIGSITE_UNIQUENUM OR "
    "H.SITE_UNIQUENUM IS DISTINCT FROM T.SITE_UNIQUENUM OR "
    "H.COUNTY_UNIQUENUM IS DISTINCT FROM T.COUNTY_UNIQUENUM OR "
    "H.USER_UNIQUENUM IS DISTINCT FROM T.USER_UNIQUENUM OR "
    "H.LASTUSER_UNIQUENUM IS DISTINCT FROM T.LASTUSER_UNIQUENUM OR "
    "H.DRIVER_UNIQUENUM IS DISTINCT FROM T.DRIVER_UNIQUENUM OR "
    "H.CARRIER_UNIQUENUM IS DISTINCT FROM T.CARRIER_UNIQUENUM OR "
    "H.TRUCK_UNIQUENUM IS DISTINCT FROM T.TRUCK_UNIQUENUM OR "
    "H.VAN_UNIQUENUM IS DISTINCT FROM T.VAN_UNIQUENUM OR "
    "H.SERV_UNIQUENUM IS DISTINCT FROM T.SERV_UNIQUENUM OR H.ISSUEDATE IS DISTINCT FROM T.ISSUEDATE OR "
    "H.DATETIMECOMPLETED IS DISTINCT FROM T.DATETIMECOMPLETED OR "
    "H.DATETIMEVOIDED IS DISTINCT FROM T.DATETIMEVOIDED OR "
    "H.DATE_ENTERED IS DISTINCT FROM T.DATE_ENTERED OR H.TDATE IS DISTINCT FROM T.TDATE OR "
    "H.STARTDATE IS DISTINCT FROM T.STARTDATE OR H.ENDDATE IS DISTINCT FROM T.ENDDATE OR "
    "H.VOID IS DISTINCT FROM T.VOID OR H.POSTED IS DISTINCT FROM T.POSTED OR "
    "H.PRINTED IS DISTINCT FROM T.PRINTED OR H.TT IS DISTINCT FROM T.TT OR H.VT IS DISTINCT FROM T.VT OR "
    "H.PROCESS_LOCK IS DISTINCT FROM T.PROCESS_LOCK OR "
    "H.WELLCOMPLETED IS DISTINCT FROM T.WELLCOMPLETED OR "
    "H.SHIPWELLCOMPLETED IS DISTINCT FROM T.SHIPWELLCOMPLETED OR "
    "H.ADJUSTMENT IS DISTINCT FROM T.ADJUSTMENT OR H.TT_COMPLETED IS DISTINCT FROM T.TT_COMPLETED OR "
    "H.VT_COMPLETED IS DISTINCT FROM T.VT_COMPLETED OR H.CUST_NAME IS DISTINCT FROM T.CUST_NAME OR "
    "H.MUD_NAME IS DISTINCT FROM T.MUD_NAME OR H.SUP_NAME IS DISTINCT FROM T.SUP_NAME OR "
    "H.DEST_HOUSE_NAME IS DISTINCT FROM T.DEST_HOUSE_NAME OR "
    "H.COUNTY_NAME IS DISTINCT FROM T.COUNTY_NAME OR H.DRIVER_NAME IS DISTINCT FROM T.DRIVER_NAME OR "
    "H.USER_NAME IS DISTINCT FROM T.USER_NAME OR H.LASTUSER_NAME IS DISTINCT FROM T.LASTUSER_NAME OR "
    "H.SALES_TYPE IS DISTINCT FROM T.SALES_TYPE OR H.PURCHASEORDER IS DISTINCT FROM T.PURCHASEORDER OR "
    "H.SHIPTOLSD IS DISTINCT FROM T.SHIPTOLSD OR H.SOLDTOLSD IS DISTINCT FROM T.SOLDTOLSD OR "
    "H.SHIPRIG IS DISTINCT FROM T.SHIPRIG OR H.RIG IS DISTINCT FROM T.RIG OR "
    "H.WELLNAME IS DISTINCT FROM T.WELLNAME OR H.PICKCOMMENT IS DISTINCT FROM T.PICKCOMMENT OR "
    "H.DESCRIPTION IS DISTINCT FROM T.DESCRIPTION "
    "UNION ALL "
    "SELECT 'head ' || H.TICKET_UNIQUENUM || ' of no ticket' "
    "FROM TICKET_HEADS H LEFT JOIN TICKETS T ON T.TICKET_UNIQUENUM = H.TICKET_UNIQUENUM "
    "WHERE T.TICKET_UNIQUENUM IS NULL "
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
