-- Indexes for reports over every warehouse's tickets: one type's tickets by day (the
-- receipts summary, ticket summaries, open jobs) and the tickets entered since a day.
CREATE INDEX IX_TICKETS_TYPE_DAY ON TICKETS (TICKET_TYPE, ISSUEDATE);
CREATE INDEX IX_TICKETS_ENTERED ON TICKETS (DATE_ENTERED);
