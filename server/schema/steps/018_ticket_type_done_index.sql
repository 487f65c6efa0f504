-- A mud company's tickets of one type in posting order: an export file of one kind reads
-- its own tickets, in the order it writes them, not every ticket of the mud company in the
-- period to sort them.
CREATE INDEX IX_TICKETS_MUD_TYPE_DONE ON TICKETS (MUD_UNIQUENUM, TICKET_TYPE, DATETIMECOMPLETED, TICKET_UNIQUENUM);
