-- The lines that move no stock (neither quantity counts by its flag) among a database's
-- million: a quantity times its flag is 0 on about half the lines, so the two indexes
-- together leave the few lines of both instead of a pass over every line with its ticket.
CREATE INDEX IX_TICKETITEMS_DEBIT_MOVED ON TICKETITEMS COMPUTED BY (DEBITQUANTITY * DEBITQUANTITYFLAG);
CREATE INDEX IX_TICKETITEMS_CREDIT_MOVED ON TICKETITEMS COMPUTED BY (CREDITQUANTITY * CREDITQUANTITYFLAG);
