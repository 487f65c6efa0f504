-- Each ticket's weight as the line trigger sums it: the lines added up in the order the
-- ticket's index gives them, so that the sum is the same to the last bit.
DELETE FROM TICKET_WEIGHTS;
INSERT INTO TICKET_WEIGHTS (TICKET_UNIQUENUM, WEIGHT)
  SELECT K.TICKET_UNIQUENUM,
      (SELECT SUM(COALESCE(L.WEIGHT, 0)) FROM TICKETITEMS L WHERE L.TICKET_UNIQUENUM = K.TICKET_UNIQUENUM)
    FROM (SELECT DISTINCT TICKET_UNIQUENUM FROM TICKETITEMS) K;
