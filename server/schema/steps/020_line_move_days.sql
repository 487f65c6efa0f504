-- Each line's day in the stock moves (see STOCK_RULES.md): its ticket's day while the
-- ticket is final, else NULL, kept by the ticket and line triggers.  A stock row's moves of
-- a period are then read by this day instead of through every line the row ever had.
ALTER TABLE TICKETITEMS ADD MOVE_DATE DATE;

-- The next step writes every final line's day.  The price trigger of the code before this
-- version would price each unpriced line it writes; a posted line keeps what it was
-- written with, so it rests until the code is made again after the steps.
SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
  IF (EXISTS (SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TICKETITEMS_BIU_VALUE')) THEN
    EXECUTE STATEMENT 'ALTER TRIGGER TICKETITEMS_BIU_VALUE INACTIVE';
END^
SET TERM ; ^
