-- A desk's list of one type, newest key first: walked in that order from the warehouse and
-- type, its first rows come without reading and sorting every ticket of the type.
CREATE DESCENDING INDEX IX_TICKETS_HOUSE_TYPE_NEWEST ON TICKETS (HOUSE_UNIQUENUM, TICKET_TYPE, TICKET_UNIQUENUM);
