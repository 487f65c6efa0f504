-- Each line's day in the stock moves (see STOCK_RULES.md): its ticket's day while the
-- ticket is final, else NULL, kept by the ticket and line triggers.  A stock row's moves of
-- a period are then read by this day instead of through every line the row ever had.
ALTER TABLE TICKETITEMS ADD MOVE_DATE DATE;
