-- Service lines of the demo's truck ticket (1015, posted, for delivery 1001) and van
-- ticket (1016, prepared), so the truck and van desks open on lines.  Each line takes
-- its service's name, type, price and billing method from SERVICES, as the desks copy
-- them; the ticket's total is the sum of its lines, as the desks store it.  Service
-- lines move no stock.
INSERT INTO TICKETSERVICES (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, SERV_UNIQUENUM, SERV_NAME, SERV_TYPE,
    SERV_QTY, SERV_PRICE, BILLING_METHOD, SERV_TOTAL)
  SELECT L.T, L.E, S.HOUSE_UNIQUENUM, S.SERV_UNIQUENUM, S.SERV_NAME, S.SERV_TYPE, L.Q, S.SERV_PRICE,
      S.BILLING_METHOD, ROUND(L.Q * S.SERV_PRICE, 2)
    FROM (SELECT 1015 T, 1 E, 701 K, 3 Q FROM RDB$DATABASE
          UNION ALL SELECT 1015, 2, 703, 1 FROM RDB$DATABASE
          UNION ALL SELECT 1016, 1, 704, 2 FROM RDB$DATABASE
          UNION ALL SELECT 1016, 2, 705, 120 FROM RDB$DATABASE) L
    JOIN SERVICES S ON S.SERV_UNIQUENUM = L.K;
UPDATE TICKETS T SET TOTALPRICE = (SELECT SUM(S.SERV_TOTAL) FROM TICKETSERVICES S
                                    WHERE S.TICKET_UNIQUENUM = T.TICKET_UNIQUENUM)
  WHERE T.TICKET_UNIQUENUM IN (1015, 1016);
COMMIT;
