-- The final stock tickets of a warehouse over a period, found by their day rather than
-- read and dropped (the truck and van desks' lists of what they can be made for).
CREATE INDEX IX_TICKETS_HOUSE_TYPE_DAY ON TICKETS (HOUSE_UNIQUENUM, TICKET_TYPE, ISSUEDATE);
