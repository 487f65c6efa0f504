-- The desks' lists find their tickets by the heads: the tickets of a warehouse and type,
-- newest key first (a type prefix and a set of types read the same index), the final
-- stock tickets of a warehouse over a period by their day, and the truck or van tickets
-- already made for a stock ticket by their reference.
CREATE DESCENDING INDEX IX_HEADS_HOUSE_TYPE_NEWEST ON TICKET_HEADS (HOUSE_UNIQUENUM, TICKET_TYPE, TICKET_UNIQUENUM);
CREATE INDEX IX_HEADS_HOUSE_TYPE_DAY ON TICKET_HEADS (HOUSE_UNIQUENUM, TICKET_TYPE, ISSUEDATE);
CREATE INDEX IX_HEADS_REF ON TICKET_HEADS (REF_TICKET_UNIQUENUM);
