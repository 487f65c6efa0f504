-- A mud company's tickets of one type by posting time: the export files of one kind read
-- their own tickets, not every ticket of the mud company in the period.
CREATE INDEX IX_TICKETS_MUD_TYPE_DONE ON TICKETS (MUD_UNIQUENUM, TICKET_TYPE, DATETIMECOMPLETED);
