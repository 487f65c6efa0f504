-- The ticket summary and the well-site product report read their tickets by the heads:
-- one type's tickets by day, the tickets posted in a period (for one or every mud
-- company), and the tickets shipped or sold to a site (for one mud company, oldest first).
CREATE INDEX IX_HEADS_TYPE_DAY ON TICKET_HEADS (TICKET_TYPE, ISSUEDATE);
CREATE INDEX IX_HEADS_DONE ON TICKET_HEADS (DATETIMECOMPLETED);
CREATE INDEX IX_HEADS_MUD_DONE ON TICKET_HEADS (MUD_UNIQUENUM, DATETIMECOMPLETED);
CREATE INDEX IX_HEADS_SHIPTO_MUD_DAY ON TICKET_HEADS (SHIPTOSITE_UNIQUENUM, MUD_UNIQUENUM, ISSUEDATE);
CREATE INDEX IX_HEADS_SOLDTO_MUD_DAY ON TICKET_HEADS (SOLDTOSITE_UNIQUENUM, MUD_UNIQUENUM, ISSUEDATE);
