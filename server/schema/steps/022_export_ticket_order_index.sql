-- A mud company's tickets by posting time and then key: an export file walks its tickets in
-- the order it writes them, with nothing to sort. The index by mud company and posting time
-- alone is its first part and goes.
CREATE INDEX IX_TICKETS_MUD_DONE_KEY ON TICKETS (MUD_UNIQUENUM, DATETIMECOMPLETED, TICKET_UNIQUENUM);
DROP INDEX IX_EXPORT_TICKETS_MUD_DONE;
